// SPDX-License-Identifier: MIT
// Sorting the shown rows: a header click sorts by that column, a second click reverses, and
// the hidden column 0 is file order. The view sorts; the header shows its order.
#include "LogListView.h"
#include "MainWindow.h"

#include <QHeaderView>
#include <QMenu>

void TfrmMain::CreateSortControls()
{
    QHeaderView* header = lstLog->horizontalHeader();
    // The saved order is the view's from the start; nothing is loaded yet to sort.
    FView.SetSortOrder(header->sortIndicatorSection() - 1, header->sortIndicatorOrder() == Qt::DescendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { lstLogColumnClick(); });

    mnuHeader = new QMenu(this);
    mnuHeader->setObjectName(QStringLiteral("mnuHeader"));
    mOriginalOrder = mnuHeader->addAction(QString());
    mOriginalOrder->setObjectName(QStringLiteral("mOriginalOrder"));
    connect(mOriginalOrder, &QAction::triggered, this, &TfrmMain::mOriginalOrderClick);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& At) { mnuHeader->exec(header->viewport()->mapToGlobal(At)); });
}

void TfrmMain::lstLogColumnClick()
{
    const QHeaderView* header = lstLog->horizontalHeader();
    const int column = header->sortIndicatorSection() - 1; // -1: the hidden column, file order
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    RunCommand([&] { FView.Sort(column, descending); });
}

void TfrmMain::mOriginalOrderClick() { lstLog->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); }
