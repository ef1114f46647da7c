// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Paints a cell of the log list: the style draws the row's background and selection, and
// the window's drawing handler draws the text alone. Nothing is decoded for a cell that is
// not painted, and nothing twice for one that is.
class TLogCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Row, record column (-1 for the leading column), the cell's rectangle and its state.
    using TDrawText = std::function<void(QPainter*, int, int, const QRect&, const QStyleOptionViewItem&)>;

    TLogCellDelegate(TDrawText DrawText, QObject* Parent = nullptr);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TDrawText FDrawText;
};
