// SPDX-License-Identifier: MIT
// The row context menu: copy the selected record, or narrow the list to its URI, client
// address, user agent or status.
#include "LogText.h"
#include "MainWindow.h"
#include "logstore/LogUnit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

// The fields of the current record, in its file's encoding.
QString TfrmMain::FieldText(std::string_view Bytes) const { return DecodeLogText(Bytes, RecordEncoding(FCurrentRecord)); }

namespace {

// A menu caption that shows Text as it is: "&" marks no access key.
QString LiteralCaption(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace

void TfrmMain::mnuPopPopup()
{
    // No record is current while a load runs (the load cleared it), so the store is not read.
    const bool current = FCurrentRecord != nullptr;
    mCopy->setEnabled(current);
    const struct {
        QAction* Item;
        int Column;
        const char* Prefix;
    } items[] = {
        {mFilter_Uri, colUriStem, "筛选: uri = "},
        {mFilter_IP, colClientIP, "筛选: ip = "},
        {mFilter_UserAgent, colUserAgent, "筛选: UserAgent = "},
        {mFilter_status, colStatus, "筛选: status = "},
    };
    for (const auto& item : items) {
        const bool shown = current && WebLog->HasField(item.Column);
        item.Item->setVisible(shown);
        if (shown)
            item.Item->setText(QString::fromUtf8(item.Prefix) + LiteralCaption(FieldText(FCurrentRecord->Fields[item.Column])));
    }
    // With more than one file open: the records of the current record's file.
    const bool severalFiles = current && WebLog->Files().size() > 1;
    mFilter_File->setVisible(severalFiles);
    if (severalFiles)
        mFilter_File->setText(QStringLiteral("筛选: 文件 = ") + LiteralCaption(FileNameOfRecord(FCurrentRecord)));
}

void TfrmMain::mCopyClick()
{
    std::string text;
    if (FCurrentRecord != nullptr) {
        for (int column = 0; column < FieldCount; ++column) {
            const std::string_view field = FCurrentRecord->Fields[column];
            if (field.empty())
                continue;
            text += field;
            text += ' ';
        }
    }
    QGuiApplication::clipboard()->setText(text.empty() ? QString() : FieldText(text));
}

// The box shows the value decoded, and the search runs on its exact bytes: a byte that
// does not decode would not survive the way back from text.
void TfrmMain::FilterOnColumn(int Column)
{
    const std::string_view bytes = FCurrentRecord != nullptr ? FCurrentRecord->Fields[Column] : std::string_view();
    FFileFilter = -1;
    FKeywordBytes = TKeywordBytes{std::string(bytes), FieldText(bytes), RecordEncoding(FCurrentRecord)};
    edtKeyword->setText(FKeywordBytes->Text);
    RunCommand([this] { ApplyFilter(); });
}

void TfrmMain::mFilter_UriClick() { FilterOnColumn(colUriStem); }

void TfrmMain::mFilter_IPClick() { FilterOnColumn(colClientIP); }

void TfrmMain::mFilter_UserAgentClick() { FilterOnColumn(colUserAgent); }

void TfrmMain::mFilter_statusClick() { FilterOnColumn(colStatus); }
