// SPDX-License-Identifier: MIT
// Sorting the shown rows: a header click sorts by that column, a second click reverses, and
// the hidden column 0 is file order. A sort is a walk like a filter run.
#include "LogListView.h"
#include "MainWindow.h"
#include "StatsPanel.h"
#include "WalkDisplay.h"
#include "logstore/LogUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>

namespace {

unsigned char FoldForSort(unsigned char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') ? static_cast<unsigned char>(Byte - 32) : Byte;
}

bool OneEncoding(const TWebLog& Log)
{
    return std::all_of(Log.Files().begin(), Log.Files().end(),
                       [&](const TLogFile& File) { return File.Encoding == Log.Encoding(); });
}

// Compares the start of Cell with Prefix in the order of a text sort: negative when the
// cell sorts before every text that starts with Prefix, 0 when it starts with it.
int ComparePrefix(std::string_view Cell, std::string_view Prefix)
{
    for (std::size_t i = 0; i < Prefix.size(); ++i) {
        if (i == Cell.size())
            return -1;
        const unsigned char a = FoldForSort(static_cast<unsigned char>(Cell[i]));
        const unsigned char b = FoldForSort(static_cast<unsigned char>(Prefix[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

} // namespace

void TfrmMain::CreateSortControls()
{
    QHeaderView* header = lstLog->horizontalHeader();
    // Connected after the saved sort is restored: that needs no sort, the list is empty.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { lstLogColumnClick(); });

    mnuHeader = new QMenu(this);
    mnuHeader->setObjectName(QStringLiteral("mnuHeader"));
    mOriginalOrder = mnuHeader->addAction(QStringLiteral("按原始顺序"));
    mOriginalOrder->setObjectName(QStringLiteral("mOriginalOrder"));
    connect(mOriginalOrder, &QAction::triggered, this, &TfrmMain::mOriginalOrderClick);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& At) { mnuHeader->exec(header->viewport()->mapToGlobal(At)); });

    // On a list sorted by a text column the rows that start with a prefix lie together.
    // Files of different encodings sort their texts by different bytes: searched row by row.
    lstLog->SetSortedSearch([this](int Column, const TTypedPrefixes& Prefixes) {
        const int rows = std::min(FModel->rowCount(), FIndexList->Count());
        if (Busy() || Column < 1 || Column != FSortedColumn + 1 || SortKindOf(Column - 1) != soText ||
            !OneEncoding(*WebLog))
            return TLogListView::NotSorted;
        const std::string& prefix = Prefixes[static_cast<std::size_t>(WebLog->Encoding())];
        if (prefix.empty())
            return -1;
        const auto order = [&](int Row) {
            const int compared = ComparePrefix(CellBytes(Row, Column), prefix);
            return FSortedDescending ? -compared : compared;
        };
        int low = 0, high = rows; // the first row whose order is not below the prefix
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (order(middle) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low < rows && order(low) == 0 ? low : -1;
    });
}

void TfrmMain::lstLogColumnClick() { RunCommand([this] { SortShownRows(); }); }

void TfrmMain::mOriginalOrderClick() { lstLog->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); }

void TfrmMain::SortIndexList()
{
    const QHeaderView* header = lstLog->horizontalHeader();
    const int column = header->sortIndicatorSection() - 1; // -1: the hidden column, file order
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    FSortedColumn = -1; // until the list is in the new order
    FSort.Run(*WebLog, column, descending, *FIndexList, [this](int Value) {
        ProgressBar1->setValue(Value * 5);
        QCoreApplication::processEvents();
    });
    FSortedColumn = column;
    FSortedDescending = descending;
}

void TfrmMain::SortShownRows()
{
    if (Busy()) {
        if (FPending == TPending::None)
            FPending = TPending::Sort; // a pending filter run sorts too
        return;
    }
    const int rows = FModel->rowCount();
    if (rows == 0 || rows != FIndexList->Count())
        return; // nothing shown, or a closed log whose list is gone from the screen
    const QModelIndex current = lstLog->currentIndex();
    const bool selected = current.isValid() && lstLog->selectionModel()->isRowSelected(current.row(), {});
    const std::int32_t selectedRecord = selected ? FIndexList->GetItem(current.row()) : -1;
    FStatsPanel->Cancel(); // it reads the list the sort reorders
    {
        const TScopedValue busy(FBusy, TBusy::Filtering); // commands that arrive wait for the sort
        const TWalkDisplay display(lstLog, ProgressBar1);
        QCoreApplication::processEvents();
        SortIndexList();
    }
    SetRowCount(FIndexList->Count());
    SelectRecord(selectedRecord, std::max(1, current.column())); // wherever it went
    FStatsPanel->Refresh();
    RunPending();
}
