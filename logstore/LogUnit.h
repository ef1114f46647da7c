// SPDX-License-Identifier: MIT
#pragma once

// The log store's module: the record catalogue, the store, the crawler list and the two
// tests, and the module's globals.
#include "Crawlers.h"
#include "LogRecord.h"
#include "RequestKind.h"
#include "WebLog.h"

// The one store of the program, created by InitLogUnit and freed by FinalLogUnit.
extern TWebLog* WebLog;

// Creates WebLog, then SpiderList (filled from SpiderNames); FinalLogUnit frees them in the
// same order, before the window that borrowed their records is destroyed.
void InitLogUnit();
void FinalLogUnit();
