// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// What the two secondary windows share: a fixed-size dialog with a title bar and a close box
// only, the button-face background and the "宋体" font. Neither has a cancel button, so Esc
// closes neither.
class TFixedDialog : public QDialog {
    Q_OBJECT

public:
    TFixedDialog(QWidget* Parent, const char* Name, const QString& Title, QSize Size, int FontPixels);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
