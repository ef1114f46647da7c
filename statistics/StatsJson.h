// SPDX-License-Identifier: MIT
#pragma once

#include "LogStatistics.h"

#include <functional>
#include <string>
#include <string_view>

// Converts a text of the log (its own encoding) to UTF-8 for the JSON.
using TToUtf8 = std::function<std::string(std::string_view)>;

// The figures as one JSON object, keyed by StatsKey (plus "shown", "total" and "left_out",
// which maps each figure left out to the columns it needs), in a fixed order with two-space
// indents. Shares have six decimals, mean times two.
std::string StatisticsJson(const TLogStatistics& Stats, const TToUtf8& ToUtf8);
