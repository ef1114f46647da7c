// SPDX-License-Identifier: MIT
#include "LogListView.h"

#include "LogListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Shows the log as a table, finds rows by typed prefix and keeps the column order and sort
// indicator in QSettings. SetLogModel has to run before RestoreSettings, because the header has no
// columns to move until a model is set. A typed key goes from keyboardSearch to the function set
// with SetRowFinder, and the row it returns becomes the current one. Sorting and copying are left
// to others: the header only moves its indicator, and the copy keys only emit CopyRequested.
const QString OrderKey = QStringLiteral("Columns/Order");
const QString AscendingKey = QStringLiteral("Sort/Ascending");
const QString SortColumnKey = QStringLiteral("Sort/SortCol");
const QString ViewStyleKey = QStringLiteral("ViewStyle/ViewStyle");
const QString ReportView = QStringLiteral("vsReport"); // the one view this list has

constexpr int RowHeight = 18;

} // namespace

// SetLogModel reads ListColumnCount entries from here, so a column added to the model needs a
// width here too.
const int TLogListView::DesignedWidths[15] = {5, 80, 60, 60, 200, 200, 100, 60, 100, 100, 100, 100, 80, 80, 80};

TLogListView::TLogListView(QWidget* Parent) : QTableView(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false); // the indicator moves; the window sorts FIndexList, not the model
    setTabKeyNavigation(false);

    // A fixed row height keeps millions of rows cheap: nothing is measured per row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // A minimum of 0 allows widths as small as the leading column's 5, and lets a column shrink to
    // nothing.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
}

void TLogListView::SetLogModel(TLogListModel* Model)
{
    FModel = Model;
    setModel(Model);
    // Widths are set after the model, since the header has no sections before it.
    for (int column = 0; column < TLogListModel::ListColumnCount; ++column)
        setColumnWidth(column, DesignedWidths[column]);
}

void TLogListView::SaveSettings(QSettings& Settings) const
{
    const QHeaderView* header = horizontalHeader();
    QStringList order;
    // Logical numbers are written in the order shown: with column 2 dragged to the front the text
    // begins "2,0,1,3".
    for (int visual = 0; visual < header->count(); ++visual)
        order << QString::number(header->logicalIndex(visual));
    Settings.setValue(OrderKey, order.join(QLatin1Char(',')));
    Settings.setValue(AscendingKey, header->sortIndicatorOrder() == Qt::AscendingOrder);
    Settings.setValue(SortColumnKey, std::max(0, header->sortIndicatorSection()));
    Settings.setValue(ViewStyleKey, ReportView);
}

void TLogListView::RestoreSettings(QSettings& Settings)
{
    QHeaderView* header = horizontalHeader();
    const int columns = header->count();

    // A saved order is used only when it names every column once.
    const QStringList order = Settings.value(OrderKey).toString().split(QLatin1Char(','));
    std::vector<int> logical;
    // With nothing saved, split yields one empty item, toInt fails on it, and the empty list
    // leaves the order as it is.
    for (const QString& item : order) {
        bool ok = false;
        const int column = item.trimmed().toInt(&ok);
        if (!ok)
            break;
        logical.push_back(column);
    }
    std::vector<int> sorted = logical;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a full order reads 0, 1, 2 and so on. A duplicate such as 0, 0, 2 fails at i = 1.
    // The size is compared first, which keeps the index in range.
    bool permutation = static_cast<int>(sorted.size()) == columns;
    for (int i = 0; permutation && i < columns; ++i)
        permutation = sorted[static_cast<std::size_t>(i)] == i;
    if (permutation) {
        // Places are filled from the left, so the column wanted next stands at or after visual and
        // settled places stay put. Its position is asked for each time because every move may
        // shift the others.
        for (int visual = 0; visual < columns; ++visual)
            header->moveSection(header->visualIndex(logical[static_cast<std::size_t>(visual)]), visual);
    }

    const bool ascending = Settings.value(AscendingKey, true).toBool();
    bool ok = false;
    int sortColumn = Settings.value(SortColumnKey, 0).toInt(&ok);
    if (!ok || sortColumn < 0)
        sortColumn = 0;
    // A saved column beyond the last one falls back to the last.
    sortColumn = std::min(sortColumn, columns - 1);
    header->setSortIndicator(sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The view style is read only to be checked: the report view is the only one there is.
}

// Keys typed in quick succession make one prefix, searched from the current row on in the
// sort column; a fresh prefix starts at the next row. The comparison runs on the log's
// bytes, so a miss over millions of rows decodes nothing.
void TLogListView::keyboardSearch(const QString& Search)
{
    if (FModel == nullptr || Search.isEmpty())
        return;
    // The timer is not valid before the first key, which therefore starts a new prefix.
    const bool continues = FSinceTyped.isValid() && FSinceTyped.elapsed() < QApplication::keyboardInputInterval();
    FTyped = continues ? FTyped + Search : Search;
    FSinceTyped.start();

    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // With row 4 current, a first "a" searches from row 5. A quick "b" then searches for "ab" from
    // the row just found, which may still match. With no current row the search starts at row 0.
    const int from = continues && current >= 0 ? current : current + 1;
    const int column = horizontalHeader()->sortIndicatorSection();
    const int row = FFindRow ? FFindRow(column, FTyped, from) : -1;
    if (row < 0)
        return;
    const QModelIndex found = FModel->index(row, std::max(0, column));
    setCurrentIndex(found);
    scrollTo(found);
}

int TLogListView::FirstShownColumn() const
{
    // Goes by logical number, not by the order shown. A column of zero width counts as hidden, and
    // 0 is the answer when none is shown.
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        if (!isColumnHidden(column) && columnWidth(column) > 0)
            return column;
    return 0;
}

QModelIndex TLogListView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    const int rows = FModel != nullptr ? FModel->rowCount() : 0;
    if (rows > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : FirstShownColumn();
        if (Action == MoveHome)
            return FModel->index(0, column);
        if (Action == MoveEnd)
            return FModel->index(rows - 1, column);
        // An index can be current while nothing is selected, and the base class would step down
        // from it; this goes to the first row instead.
        if (Action == MoveDown && !selectionModel()->hasSelection())
            return FModel->index(0, column);
    }
    return QTableView::moveCursor(Action, Modifiers);
}

void TLogListView::keyPressEvent(QKeyEvent* Event)
{
    // Taken before the base class, which would put the current cell's text alone on the clipboard.
    if (Event == QKeySequence::Copy) {
        emit CopyRequested();
        Event->accept();
        return;
    }
    QTableView::keyPressEvent(Event);
}
