// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// The filter-conditions dialog: an empty window for conditions still to come. It has no
// buttons, so only its close box closes it; Esc does not.
class TfrmFilter : public QDialog {
    Q_OBJECT

public:
    explicit TfrmFilter(QWidget* Parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
