// SPDX-License-Identifier: MIT
#include "LogUnit.h"

// Null before InitLogUnit and after FinalLogUnit; deleting null is harmless.
TWebLog* WebLog = nullptr;

void InitLogUnit() { WebLog = new TWebLog(); }

void FinalLogUnit()
{
    delete WebLog;
    WebLog = nullptr;
}
