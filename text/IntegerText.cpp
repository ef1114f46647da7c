// SPDX-License-Identifier: MIT
#include "IntegerText.h"

// Turns text into integers in one left-to-right scan: blanks, sign, base prefix, then digits, with
// HexDigitValue both testing and valuing the base 16 digits. One index runs through all the steps
// and never moves back, so the parts are accepted in that order only.
int HexDigitValue(char Ch)
{
    if (Ch >= '0' && Ch <= '9')
        return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f')
        return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F')
        return Ch - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> TryStrToInt32(std::string_view Text)
{
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }

    int base = 10;
    if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty text, a lone sign and a bare prefix such as "0x"; a plain "0" still has its
    // digit to read.
    if (i == Text.size())
        return std::nullopt;

    // Decimal values may reach 2147483648 when negative; hexadecimal ones stop at 7FFFFFFF.
    const std::int64_t limit = (base == 10 && negative) ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < Text.size(); ++i) {
        const int digit = base == 16 ? HexDigitValue(Text[i]) : (Text[i] >= '0' && Text[i] <= '9' ? Text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}
