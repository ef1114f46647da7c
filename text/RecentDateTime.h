// SPDX-License-Identifier: MIT
#pragma once

#include "LogDateTime.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

// Whether two fields hold the same bytes; dates and times are compared a word at a time,
// where the comparison of string_view would call memcmp for every record.
inline bool SameShortText(std::string_view A, std::string_view B)
{
    const std::size_t size = A.size();
    if (size != B.size())
        return false;
    if (size < 8 || size > 16)
        return A == B;
    std::uint64_t headA, tailA, headB, tailB;
    std::memcpy(&headA, A.data(), 8);
    std::memcpy(&tailA, A.data() + size - 8, 8);
    std::memcpy(&headB, B.data(), 8);
    std::memcpy(&tailB, B.data() + size - 8, 8);
    return ((headA ^ headB) | (tailA ^ tailB)) == 0;
}

// A date or time read record after record: consecutive records nearly always share the day,
// and busy sites the second, so the text last read and its value are kept and the same text
// again costs one comparison. The text viewed must stay valid while the reader is used (a
// field of the store). At first it holds the empty text, whose value is none.
template <typename TValue, std::optional<TValue> (*Parse)(std::string_view)>
class TRecentValue {
public:
    const std::optional<TValue>& Read(std::string_view Text)
    {
        if (!SameShortText(Text, FText)) {
            FText = Text;
            FValue = Parse(Text);
        }
        return FValue;
    }

private:
    std::string_view FText;
    std::optional<TValue> FValue;
};

using TRecentDate = TRecentValue<std::int64_t, ParseLogDate>;
using TRecentTime = TRecentValue<std::int32_t, ParseLogTime>;
