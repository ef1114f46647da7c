// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QMenu;

// The "最近打开" menu: what was opened last, newest first, kept in the settings. An entry is
// the files and folders one open command took together. The open dialog's last folder is
// kept beside it.
class TRecentFiles : public QObject {
    Q_OBJECT

public:
    static constexpr int Kept = 10;

    TRecentFiles(QMenu* Menu, QObject* Parent);

    // Puts Paths first, once.
    void Add(const QStringList& Paths);
    const QList<QStringList>& Entries() const { return FEntries; }

    // Words the menu's own item in the language chosen.
    void Retranslate() { Rebuild(); }

    static QString LastFolder();
    static void SetLastFolder(const QString& Folder);

signals:
    void OpenRequested(const QStringList& Paths);

private:
    void Save() const;
    void Rebuild();

    QMenu* FMenu;
    QList<QStringList> FEntries;
};
