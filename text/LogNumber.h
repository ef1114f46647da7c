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

// Numbers of twenty digits or more, which may pass 2^64 - 1.
std::optional<TLogNumber> ParseLongLogNumber(std::string_view Text);

// Inline: the statistics read three numbers per record. Nineteen digits cannot pass 2^64 - 1,
// so nearly every number is read without a check for overflow.
inline std::optional<TLogNumber> ParseLogNumber(std::string_view Text)
{
    constexpr std::size_t safeDigits = 19;
    if (Text.empty())
        return std::nullopt;
    if (Text.size() > safeDigits)
        return ParseLongLogNumber(Text);
    std::uint64_t value = 0;
    for (const char ch : Text) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(ch)) - unsigned{'0'};
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return TLogNumber{value, false};
}
