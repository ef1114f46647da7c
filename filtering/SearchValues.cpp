// SPDX-License-Identifier: MIT
#include "SearchValues.h"

#include "SearchError.h"
#include "text/LogDateTime.h"

#include <limits>
#include <optional>
#include <string>

namespace {

template <typename T>
struct TPeriod {
    T Start;
    T End;
};

// Copies Value into the error, since the viewed text may be gone when the error is caught. Being
// noreturn, it lets callers use an optional right after their check.
[[noreturn]] void Fail(TSearchErrorKind Kind, std::string_view Value, const std::string& Column)
{
    throw ESearchError({Kind, std::string(Value), Column});
}

// Keeps empty pieces: "a,,b" gives three items and an empty Value gives one empty item, so the
// result is never empty and a stray comma reaches the reader. The items view Value's own
// characters.
std::vector<std::string_view> SplitAtCommas(std::string_view Value)
{
    std::vector<std::string_view> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = Value.find(',', start);
        items.push_back(Value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return items;
        start = comma + 1;
    }
}

// The ranges of a value of an ordered kind whose single values ReadItem reads as periods.
template <typename T, typename TRange, typename TReadItem>
std::vector<TRange> ParseOrdered(std::string_view Value, TTermOperator Operator, const std::string& Column,
                                 TSearchErrorKind BadKind, TReadItem&& ReadItem)
{
    constexpr T lowest = std::numeric_limits<T>::min();
    constexpr T highest = std::numeric_limits<T>::max();
    const auto read = [&](std::string_view Item) {
        const std::optional<TPeriod<T>> period = ReadItem(Item);
        if (!period)
            Fail(BadKind, Value, Column);
        return *period;
    };
    switch (Operator) {
    // The reader gets the whole Value as one item, commas and dots included. <5xx reads 500-599
    // and gives 0-499. Nothing lies below a period that starts at the lowest value, and there
    // Start - 1 would wrap round for unsigned numbers.
    case TTermOperator::Less: {
        const TPeriod<T> period = read(Value);
        return period.Start == lowest ? std::vector<TRange>{} : std::vector<TRange>{{lowest, period.Start - 1}};
    }
    case TTermOperator::LessOrEqual:
        return {{lowest, read(Value).End}};
    case TTermOperator::Greater: {
        const TPeriod<T> period = read(Value);
        // >5xx gives 600 and up. At the highest value End + 1 would overflow, so the result is an
        // empty list, not an error.
        return period.End == highest ? std::vector<TRange>{} : std::vector<TRange>{{period.End + 1, highest}};
    }
    case TTermOperator::GreaterOrEqual:
        return {{read(Value).Start, highest}};
    case TTermOperator::None:
    case TTermOperator::Equal:
    case TTermOperator::Regex:
        break;
    }
    // Ranges stay in typed order, neither merged nor sorted: 200,2xx gives 200-200 and 200-299.
    std::vector<TRange> ranges;
    for (const std::string_view item : SplitAtCommas(Value)) {
        const std::size_t dots = item.find("..");
        if (dots == std::string_view::npos) {
            const TPeriod<T> period = read(item);
            ranges.push_back({period.Start, period.End});
            continue;
        }
        const std::string_view from = item.substr(0, dots);
        const std::string_view to = item.substr(dots + 2);
        if (from.empty() && to.empty())
            Fail(BadKind, Value, Column);
        // The outer edges of both periods count: 4xx..5xx gives 400-599.
        const T low = from.empty() ? lowest : read(from).Start;
        const T high = to.empty() ? highest : read(to).End;
        // Compares the edges, not the periods: 5xx..50x passes as 500-509, while 5xx..4xx (500 to
        // 499) fails. The error names this item alone, not the whole list.
        if (high < low)
            Fail(TSearchErrorKind::BadRange, item, Column);
        ranges.push_back({low, high});
    }
    return ranges;
}

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

std::optional<TPeriod<std::uint64_t>> ReadNumber(std::string_view Item)
{
    std::size_t digits = 0;
    std::uint64_t value = 0;
    constexpr std::uint64_t highest = std::numeric_limits<std::uint64_t>::max();
    for (; digits < Item.size() && IsDigit(Item[digits]); ++digits) {
        const auto digit = static_cast<std::uint64_t>(Item[digits] - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed. After
        // 1844674407370955161 a last digit 5 gives exactly 2^64 - 1 and passes; 6 is refused.
        if (value > (highest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (digits == 0)
        return std::nullopt;
    // A class: each x stands for any digit.
    std::uint64_t span = 1;
    // Each x appends a zero to value and widens span tenfold: 40x becomes 400 with span 10, so
    // 400-409. Setting bit 0x20 accepts X as well, and a digit after an x is refused.
    for (std::size_t at = digits; at < Item.size(); ++at) {
        if ((Item[at] | 0x20) != 'x' || value > highest / 10 || span > highest / 10)
            return std::nullopt;
        value *= 10;
        span *= 10;
    }
    // The start of a class can fit while its end does not. The subtraction keeps the test itself
    // from overflowing, as span is at least 1.
    if (value > highest - (span - 1))
        return std::nullopt;
    return TPeriod<std::uint64_t>{value, value + (span - 1)};
}

std::optional<TPeriod<std::int64_t>> ReadDay(std::string_view Item)
{
    const std::optional<std::int64_t> days = ParseLogDate(Item);
    if (!days)
        return std::nullopt;
    return TPeriod<std::int64_t>{*days, *days};
}

std::optional<TPeriod<std::int64_t>> ReadTimeOfDay(std::string_view Item)
{
    // Five characters are taken as HH:MM: 14:00 is read as 14:00:00, second 50400, and covers
    // 50400-50459.
    if (Item.size() == 5) {
        const std::optional<std::int32_t> seconds = ParseLogTime(std::string(Item) + ":00");
        if (!seconds)
            return std::nullopt;
        return TPeriod<std::int64_t>{*seconds, *seconds + 59};
    }
    const std::optional<std::int32_t> seconds = ParseLogTime(Item);
    if (!seconds)
        return std::nullopt;
    return TPeriod<std::int64_t>{*seconds, *seconds};
}

std::optional<TPeriod<std::int64_t>> ReadMoment(std::string_view Item)
{
    const std::optional<TPeriod<std::int64_t>> day = ReadDay(Item.substr(0, 10));
    if (!day)
        return std::nullopt;
    const std::int64_t start = day->Start * SecondsPerDay;
    if (Item.size() == 10)
        return TPeriod<std::int64_t>{start, start + SecondsPerDay - 1};
    if (Item[10] != ' ' && Item[10] != 'T')
        return std::nullopt;
    // The time's period is shifted by the day's start: 1970-01-02 14:00 is day 1, so 86400 + 50400
    // gives 136800, and the minute ends at 136859.
    const std::optional<TPeriod<std::int64_t>> time = ReadTimeOfDay(Item.substr(11));
    if (!time)
        return std::nullopt;
    return TPeriod<std::int64_t>{start + time->Start, start + time->End};
}

} // namespace

std::vector<TNumberRange> ParseNumberValue(std::string_view Value, TTermOperator Operator, const std::string& Column)
{
    return ParseOrdered<std::uint64_t, TNumberRange>(Value, Operator, Column, TSearchErrorKind::BadNumber, ReadNumber);
}

std::vector<TSpan> ParseDateValue(std::string_view Value, TTermOperator Operator, const std::string& Column)
{
    return ParseOrdered<std::int64_t, TSpan>(Value, Operator, Column, TSearchErrorKind::BadDate, ReadDay);
}

std::vector<TSpan> ParseTimeValue(std::string_view Value, TTermOperator Operator, const std::string& Column)
{
    return ParseOrdered<std::int64_t, TSpan>(Value, Operator, Column, TSearchErrorKind::BadTime, ReadTimeOfDay);
}

std::vector<TSpan> ParseMomentValue(std::string_view Value, TTermOperator Operator, const std::string& Column)
{
    return ParseOrdered<std::int64_t, TSpan>(Value, Operator, Column, TSearchErrorKind::BadMoment, ReadMoment);
}

// GreaterOrEqual takes the start of X's period and ParseBeforeValue's Less ends one second
// earlier, so for the same X the two meet without gap or overlap.
std::vector<TSpan> ParseAfterValue(std::string_view Value, const std::string& Column)
{
    return ParseMomentValue(Value, TTermOperator::GreaterOrEqual, Column);
}

std::vector<TSpan> ParseBeforeValue(std::string_view Value, const std::string& Column)
{
    return ParseMomentValue(Value, TTermOperator::Less, Column);
}

// One unreadable item rejects the whole list, and the error carries all of Value. Blocks keep
// their typed order, repeats included.
std::vector<TAddressBlock> ParseAddressValue(std::string_view Value, const std::string& Column)
{
    std::vector<TAddressBlock> blocks;
    for (const std::string_view item : SplitAtCommas(Value)) {
        const std::optional<TAddressBlock> block = ParseAddressBlock(item);
        if (!block)
            Fail(TSearchErrorKind::BadAddress, Value, Column);
        blocks.push_back(*block);
    }
    return blocks;
}
