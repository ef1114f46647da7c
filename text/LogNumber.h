// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The one reader of the numbers a log writes (status codes, byte counts, time taken), shared
// by the search, the sort and the statistics: one or more decimal digits and nothing else
// ("-" and any other text is no number). A value beyond 2^64 - 1 saturates there and says
// so, for a figure that then is not exact.
struct TLogNumber {
    std::uint64_t Value = 0;
    bool Saturated = false;
};
std::optional<TLogNumber> ParseLogNumber(std::string_view Text);
