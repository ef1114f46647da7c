// SPDX-License-Identifier: MIT
#include "LogUnit.h"

TWebLog* WebLog = nullptr;

void InitLogUnit()
{
    WebLog = new TWebLog();
    // The names hold no blanks and no quotes: splitting at every comma is all it takes.
    SpiderList = new TStrArray(SplitStr(SpiderNames, ","));
}

void FinalLogUnit()
{
    delete WebLog;
    WebLog = nullptr;
    delete SpiderList;
    SpiderList = nullptr;
}
