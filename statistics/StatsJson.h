// SPDX-License-Identifier: MIT
#pragma once

#include "LogStatistics.h"

#include <string>

// The figures as one JSON object, keyed by StatsKey, in a fixed order with two-space indents.
// A figure whose columns are declared but that no shown record gives a value for is null.
// Besides the figures: "shown" and "total"; "records_per_figure", the records each figure
// not left out is taken over; "at_least", only when some figure reached 2^64 - 1 (its value
// is a lower bound; so is that of an entry marked "at_least": true); and "left_out", which
// maps each figure left out to the columns it needs. Texts are decoded from the encoding of
// their own file (text/Utf8Text.h). Shares have six decimals, mean times two.
std::string StatisticsJson(const TLogStatistics& Stats);
