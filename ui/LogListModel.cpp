// SPDX-License-Identifier: MIT
#include "LogListModel.h"

#include "CoreMessages.h"
#include "logstore/LogRecord.h"

namespace {

// Captions that begin with a blank are set to the left, the others in the middle.
bool CaptionIsLeftAligned(int Column)
{
    // The leading column has no entry in FieldCaptions, so it is tested first to keep the index
    // from falling below zero. List column 1 reads entry 0.
    return Column == 0 || FieldCaptions[static_cast<std::size_t>(Column - 1)].front() == ' ';
}

} // namespace

TLogListModel::TLogListModel(const TLogView& View, QObject* Parent) : QAbstractTableModel(Parent), FView(View) {}

void TLogListModel::Reset()
{
    beginResetModel();
    // The count changes between the two calls, so that the list drops its old indexes before it
    // sees the new number of rows.
    FRows = FView.RowCount();
    endResetModel();
}

void TLogListModel::RowsAdded(int Count, bool AtEnd)
{
    if (Count <= 0)
        return;
    if (AtEnd && FRows + Count == FView.RowCount()) {
        // The bounds are inclusive: with 100 rows and 5 added, rows 100 to 104 are announced. This
        // path needs the view to hold just 105 rows; if the sum differs, the layout path below is
        // taken.
        beginInsertRows(QModelIndex(), FRows, FRows + Count - 1);
        FRows += Count;
        endInsertRows();
        return;
    }
    emit layoutAboutToBeChanged();
    // The count comes from the view here, not from Count, so the two agree again even when the sum
    // did not.
    FRows = FView.RowCount();
    emit layoutChanged();
}

void TLogListModel::ShowFileCaption(bool Shown)
{
    if (Shown == FFileCaptionShown)
        return;
    FFileCaptionShown = Shown;
    emit headerDataChanged(Qt::Horizontal, FileColumn, FileColumn);
}

void TLogListModel::SetZoneCaption(const QString& Zone)
{
    if (Zone == FZoneCaption)
        return;
    FZoneCaption = Zone;
    // List column 0 holds the file, so a record column stands one place further on in the header.
    emit headerDataChanged(Qt::Horizontal, colDate + 1, colTime + 1);
}

void TLogListModel::Retranslate() { emit headerDataChanged(Qt::Horizontal, 0, ListColumnCount - 1); }

// Rows of a table have no children, so a valid parent gets 0.
int TLogListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRows; }

int TLogListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : ListColumnCount; }

QVariant TLogListModel::data(const QModelIndex& Index, int Role) const
{
    // Roles other than text and tooltip are turned away before the view is asked, so they cost no
    // decoding.
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::ToolTipRole))
        return {};
    const std::string shown =
        Index.column() == FileColumn ? FView.FileText(Index.row()) : FView.ShownFieldText(Index.row(), Index.column() - 1);
    const QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    if (Role == Qt::DisplayRole)
        return text;
    // An empty value gives no tooltip rather than an empty one.
    if (text.isEmpty())
        return {};
    // A decoded URL's tooltip shows the form it was written in too.
    if (Index.column() != FileColumn && FView.UrlsDecoded()) {
        // The field is fetched a second time in its written form, and added only when decoding
        // changed it.
        const std::string raw = FView.FieldText(Index.row(), Index.column() - 1);
        if (raw != shown)
            return text + tr("\n原文: ") + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    return text;
}

QVariant TLogListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= ListColumnCount)
        return {};
    switch (Role) {
    case Qt::DisplayRole: {
        if (Section == FileColumn)
            return FFileCaptionShown ? tr("文件") : QString();
        const QString text = ColumnCaption(Section - 1);
        const bool dated = Section == colDate + 1 || Section == colTime + 1;
        // Caption "date" and zone "X" give "date (X)". Both go into one arg call, so a "%2" inside
        // the caption would not be taken for the zone's place.
        return dated && !FZoneCaption.isEmpty() ? tr("%1 (%2)").arg(text, FZoneCaption) : text;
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
