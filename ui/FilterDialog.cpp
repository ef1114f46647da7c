// SPDX-License-Identifier: MIT
#include "FilterDialog.h"

// Hands TFixedDialog its name, title, fixed size and 13-pixel font.
TfrmFilter::TfrmFilter(QWidget* Parent)
    : TFixedDialog(Parent, "frmFilter", tr("设置筛选条件"), QSize(793, 362), 13)
{
}
