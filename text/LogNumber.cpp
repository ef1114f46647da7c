// SPDX-License-Identifier: MIT
#include "LogNumber.h"

#include <limits>

// Reads a digit string of any length into 64 bits, holding the value at the maximum once another
// digit would not fit.
std::optional<TLogNumber> ParseLongLogNumber(std::string_view Text)
{
    if (Text.empty())
        return std::nullopt;
    TLogNumber number;
    for (const char ch : Text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        // The remaining characters are still checked, so a later letter makes the text no number.
        if (number.Saturated)
            continue;
        // Dividing the limit keeps the test itself from overflowing.
        if (number.Value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            number.Value = std::numeric_limits<std::uint64_t>::max();
            number.Saturated = true;
        } else {
            number.Value = number.Value * 10 + digit;
        }
    }
    return number;
}
