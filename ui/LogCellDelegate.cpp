// SPDX-License-Identifier: MIT
#include "LogCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

// Paints a cell in two steps: the style's item panel first, then the text through the function
// given here, which must be callable.
TLogCellDelegate::TLogCellDelegate(TDrawText DrawText, QObject* Parent)
    : QStyledItemDelegate(Parent), FDrawText(std::move(DrawText))
{
}

void TLogCellDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem background(Option);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = Option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, Painter, widget);
    // Model columns run one ahead of record columns: 0 becomes -1 and 1 becomes 0.
    FDrawText(Painter, Index.row(), Index.column() - 1, Option.rect, Option);
}
