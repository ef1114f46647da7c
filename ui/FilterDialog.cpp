// SPDX-License-Identifier: MIT
#include "FilterDialog.h"

#include "WindowFont.h"

#include <QKeyEvent>

TfrmFilter::TfrmFilter(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("设置筛选条件"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(793, 362);
    setFont(SongTiFont(13));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TfrmFilter::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
