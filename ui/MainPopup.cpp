// SPDX-License-Identifier: MIT
// The row context menu: copy the selected record, or narrow the list to its URI, client
// address, user agent or status.
#include "MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

namespace {

// A menu caption that shows Text as it is: "&" marks no access key.
QString LiteralCaption(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString Utf8Text(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

} // namespace

void TfrmMain::mnuPopPopup()
{
    // No record is current while a load runs (the load cleared it), so the store is not read.
    const std::int32_t row = FView.CurrentRow();
    const bool current = row >= 0 && !Busy();
    mCopy->setEnabled(current);
    const struct {
        QAction* Item;
        int Column;
        const char* Prefix;
        const char* ExcludePrefix;
    } items[] = {
        {mFilter_Uri, colUriStem, QT_TR_NOOP("筛选: uri = "), QT_TR_NOOP("排除: uri = ")},
        {mFilter_IP, colClientIP, QT_TR_NOOP("筛选: ip = "), QT_TR_NOOP("排除: ip = ")},
        {mFilter_UserAgent, colUserAgent, QT_TR_NOOP("筛选: UserAgent = "), QT_TR_NOOP("排除: UserAgent = ")},
        {mFilter_status, colStatus, QT_TR_NOOP("筛选: status = "), QT_TR_NOOP("排除: status = ")},
    };
    QAction* const excludes[] = {mExclude_Uri, mExclude_IP, mExclude_UserAgent, mExclude_status};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const auto& item = items[i];
        const bool shown = current && FView.Store().HasField(item.Column);
        item.Item->setVisible(shown);
        excludes[i]->setVisible(shown);
        if (!shown)
            continue;
        const QString value = LiteralCaption(Utf8Text(FView.FieldText(row, item.Column)));
        item.Item->setText(tr(item.Prefix) + value);
        // "排除: uri = /a.html" beside "筛选: uri = /a.html".
        excludes[i]->setText(tr(item.ExcludePrefix) + value);
    }
    findChild<QAction*>(QStringLiteral("mExcludeSeparator"))->setVisible(current);
    // With more than one file open: the records of the current record's file.
    const bool severalFiles = current && FView.SeveralFiles();
    mFilter_File->setVisible(severalFiles);
    if (severalFiles)
        mFilter_File->setText(tr("筛选: 文件 = ") + LiteralCaption(Utf8Text(FView.FileText(row))));
}

// With no record current, as the greyed menu item: nothing is copied and the clipboard keeps
// what it held.
void TfrmMain::mCopyClick()
{
    if (FView.CurrentRow() < 0 || Busy())
        return;
    const std::string text = FView.RecordText(FView.CurrentRecord());
    QGuiApplication::clipboard()->setText(Utf8Text(text));
}

// The box shows the value as text, and the search runs on its exact bytes: a byte that does
// not decode would not survive the way back from text.
void TfrmMain::FilterOnColumn(int Column)
{
    const std::int32_t row = FView.CurrentRow();
    if (row < 0 || Busy())
        return;
    edtKeyword->setText(Utf8Text(FView.FieldText(row, Column)));
    RunCommand([&] { FView.FilterOnCurrentField(Column); });
}

void TfrmMain::mFilter_UriClick() { FilterOnColumn(colUriStem); }

void TfrmMain::mFilter_IPClick() { FilterOnColumn(colClientIP); }

void TfrmMain::mFilter_UserAgentClick() { FilterOnColumn(colUserAgent); }

void TfrmMain::mFilter_statusClick() { FilterOnColumn(colStatus); }
