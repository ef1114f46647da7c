// SPDX-License-Identifier: MIT
#include "RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

// Keeps a list of opened path groups in memory, mirrors it to the user's settings and shows it as
// menu items. The constructor reads the stored entries once; after that each change to the list is
// followed by Save() and then Rebuild(), so settings and menu match it. Choosing an item only
// emits OpenRequested and leaves the list as it is. The last folder goes straight to and from the
// settings, without passing through the list.
const QString EntriesKey = QStringLiteral("Recent/Entries");
const QString FolderKey = QStringLiteral("Recent/OpenFolder");

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"));
}

// Paths may hold any character but a NUL: an entry is its paths joined by one.
const QChar Separator(0);

} // namespace

TRecentFiles::TRecentFiles(QMenu* Menu, QObject* Parent) : QObject(Parent), FMenu(Menu)
{
    for (const QString& entry : UserSettings().value(EntriesKey).toStringList()) {
        // An entry without paths is dropped here because Rebuild() takes front() of each one.
        const QStringList paths = entry.split(Separator, Qt::SkipEmptyParts);
        if (!paths.isEmpty() && FEntries.size() < Kept)
            FEntries << paths;
    }
    Rebuild();
}

void TRecentFiles::Add(const QStringList& Paths)
{
    // Whole lists are compared, order included: {a, b} and {b, a} stay two entries.
    FEntries.removeAll(Paths);
    FEntries.prepend(Paths);
    while (FEntries.size() > Kept)
        FEntries.removeLast();
    Save();
    Rebuild();
}

void TRecentFiles::Save() const
{
    QStringList entries;
    for (const QStringList& paths : FEntries)
        entries << paths.join(Separator);
    QSettings settings = UserSettings();
    settings.setValue(EntriesKey, entries);
}

void TRecentFiles::Rebuild()
{
    // This deletes the old actions along with their connections, so repeated calls don't pile up
    // items.
    FMenu->clear();
    FMenu->setEnabled(!FEntries.isEmpty());
    int number = 0;
    for (const QStringList& paths : FEntries) {
        QString caption = paths.front();
        // Three paths show as the first one followed by " (+2)".
        if (paths.size() > 1)
            caption += QStringLiteral(" (+%1)").arg(paths.size() - 1);
        // "&1" to "&9" and "1&0" as access keys; an "&" of the path shows as itself.
        const QString key = ++number < 10 ? QStringLiteral("&%1").arg(number) : QStringLiteral("1&0");
        // Only the caption is escaped, so the key's "&" still marks the access key: "R&D.log" in
        // first place becomes "&1 R&&D.log".
        QAction* item = FMenu->addAction(key + QLatin1Char(' ') + QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(paths.join(QLatin1Char('\n')));
        // The paths are captured by value, as FEntries may change while the item exists.
        connect(item, &QAction::triggered, this, [this, paths] { emit OpenRequested(paths); });
    }
    if (FEntries.isEmpty())
        return;
    FMenu->addSeparator();
    QAction* clear = FMenu->addAction(tr("清除列表"));
    clear->setObjectName(QStringLiteral("mRecentClear"));
    connect(clear, &QAction::triggered, this, [this] {
        FEntries.clear();
        Save();
        Rebuild();
    });
}

QString TRecentFiles::LastFolder() { return UserSettings().value(FolderKey).toString(); }

void TRecentFiles::SetLastFolder(const QString& Folder)
{
    QSettings settings = UserSettings();
    settings.setValue(FolderKey, Folder);
}
