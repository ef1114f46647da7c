// SPDX-License-Identifier: MIT
#include "FixedDialog.h"

#include "WindowFont.h"

#include <QKeyEvent>

// Builds a window of fixed size from the values a subclass passes, and swallows Esc in the key
// handler. QDialog would reject the dialog on Esc, so that key must not reach it; other keys do.
TFixedDialog::TFixedDialog(QWidget* Parent, const char* Name, const QString& Title, QSize Size, int FontPixels)
    : QDialog(Parent)
{
    setObjectName(QLatin1String(Name));
    setWindowTitle(Title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Size);
    setFont(SongTiFont(FontPixels));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TFixedDialog::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
