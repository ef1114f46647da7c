// SPDX-License-Identifier: MIT
// The search box's aids: the message under it, its history and completion, and the terms the
// row menu's "排除" items, the statistics panel and the file filter add to it.
#include "MainWindow.h"
#include "SearchBox.h"
#include "view/SearchTerms.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QString Utf8Text(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

} // namespace

void TfrmMain::CreateSearchAids()
{
    FSearchBox = new TSearchBox(edtKeyword);
    lblSearchMessage = new QLabel(FClient);
    lblSearchMessage->setObjectName(QStringLiteral("lblSearchMessage"));
    lblSearchMessage->setIndent(8);
    lblSearchMessage->setAutoFillBackground(true);
    lblSearchMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSearchMessage->hide();
}

void TfrmMain::ShowSearchMessage(std::function<QString()> Words, bool Error)
{
    FSearchWords = std::move(Words);
    const QString Text = FSearchWords();
    lblSearchMessage->setText(Text);
    lblSearchMessage->setStyleSheet(Error ? QStringLiteral("color: #c80000") : QStringLiteral("color: #8c5a00"));
    lblSearchMessage->setToolTip(Text);
    if (lblSearchMessage->isHidden() != Text.isEmpty()) {
        lblSearchMessage->setHidden(Text.isEmpty());
        PlaceControls();
    }
}

void TfrmMain::ExcludeColumn(int Column)
{
    const std::int32_t row = FView.CurrentRow();
    if (row < 0 || Busy())
        return;
    SearchWithTerm(Utf8Text(ColumnTerm(Column, FView.FieldText(row, Column), TTermUse::Exclude)));
}

// The file filter is a term too: what the box holds says which records are shown.
void TfrmMain::mFilter_FileClick()
{
    const std::int32_t record = FView.CurrentRecord();
    if (record < 0 || Busy() || FView.Store().Files().empty())
        return;
    const TLogFile& file = FView.Store().Files()[FView.Store().FileIndexOf(record)];
    SearchWithTerm(Utf8Text(FileTerm(file.ColumnText())));
}

void TfrmMain::SearchWithTerm(const QString& Term)
{
    edtKeyword->setText(Utf8Text(WithTerm(edtKeyword->text().toStdString(), Term.toStdString())));
    btnSearch->click();
}
