// SPDX-License-Identifier: MIT
#pragma once

#include "text/ShownClock.h"

// The clock in which date and time terms read records and take typed dates and times. IIS
// writes UTC, and without an offset the terms read the log's own clock: a date term the
// date column, a time term the time column. With OffsetAt, a record's date and time are
// read together as a moment in the shown zone: typed dates and moments become UTC bounds
// once per walk (FirstInstantShowing), a typed time of day is compared with each record's
// shown time (TOffsetCache).
using TSearchClock = TShownClock;
