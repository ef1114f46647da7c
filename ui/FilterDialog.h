// SPDX-License-Identifier: MIT
#pragma once

#include "FixedDialog.h"

// The filter-conditions dialog: an empty window for conditions still to come. It has no
// buttons, so only its close box closes it.
class TfrmFilter : public TFixedDialog {
    Q_OBJECT

public:
    explicit TfrmFilter(QWidget* Parent = nullptr);
};
