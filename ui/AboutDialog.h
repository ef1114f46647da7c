// SPDX-License-Identifier: MIT
#pragma once

#include "FixedDialog.h"

class QLabel;
class QPushButton;

// The About box: names, version, purpose and two links. Made for one showing and freed when
// it closes. OK (or Enter) and the close box close it.
class TfrmAbout : public TFixedDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* Parent = nullptr);

    void FormCreate();
    void lblHomepageClick();
    void lblRuxaClick();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QLabel* Image1 = nullptr;
    QLabel* lblSoftName = nullptr;
    QLabel* lblHomepage = nullptr;
    QLabel* lblRuxa = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
