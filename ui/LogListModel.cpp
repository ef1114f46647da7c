// SPDX-License-Identifier: MIT
#include "LogListModel.h"

#include "logstore/LogRecord.h"
#include "text/CaseFold.h"

namespace {


// Captions that begin with a blank are set to the left, the others in the middle.
bool CaptionIsLeftAligned(int Column)
{
    return Column == 0 || FieldCaptions[static_cast<std::size_t>(Column - 1)].front() == ' ';
}

bool StartsWithIgnoringAsciiCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (std::size_t i = 0; i < Prefix.size(); ++i)
        if (AsciiUpper(Text[i]) != AsciiUpper(Prefix[i]))
            return false;
    return true;
}

} // namespace

TLogListModel::TLogListModel(const ILogCells& Cells, QObject* Parent) : QAbstractTableModel(Parent), FCells(Cells) {}

void TLogListModel::SetRowCount(int Rows)
{
    beginResetModel();
    FRows = Rows;
    endResetModel();
}

void TLogListModel::SetFileCaption(const QString& Caption)
{
    if (Caption == FFileCaption)
        return;
    FFileCaption = Caption;
    emit headerDataChanged(Qt::Horizontal, FileColumn, FileColumn);
}

int TLogListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRows; }

int TLogListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : ListColumnCount; }

QVariant TLogListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::ToolTipRole))
        return {};
    const QString text = FCells.CellText(Index.row(), Index.column());
    if (Role == Qt::ToolTipRole && text.isEmpty())
        return {};
    return text;
}

QVariant TLogListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= ListColumnCount)
        return {};
    switch (Role) {
    case Qt::DisplayRole: {
        if (Section == FileColumn)
            return FFileCaption;
        const std::string_view caption = FieldCaptions[static_cast<std::size_t>(Section - 1)];
        return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (CaptionIsLeftAligned(Section) ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter));
    case Qt::InitialSortOrderRole:
        return Qt::AscendingOrder; // a newly clicked column starts ascending
    default:
        return {};
    }
}

Qt::ItemFlags TLogListModel::flags(const QModelIndex& Index) const
{
    return Index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

int TLogListModel::FindRowStartingWith(int Column, const TTypedPrefixes& Prefixes, int From) const
{
    if (FRows == 0)
        return -1;
    From = ((From % FRows) + FRows) % FRows;
    for (int step = 0; step < FRows; ++step) {
        const int row = (From + step) % FRows;
        const std::string& prefix = Prefixes[static_cast<std::size_t>(FCells.RowEncoding(row))];
        if (!prefix.empty() && StartsWithIgnoringAsciiCase(FCells.CellBytes(row, Column), prefix))
            return row;
    }
    return -1;
}
