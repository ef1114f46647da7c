// SPDX-License-Identifier: MIT
#include "ShownClock.h"

#include "LogDateTime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

std::int64_t LocalOffsetAt(std::int64_t UtcSeconds)
{
    const auto instant = static_cast<std::time_t>(UtcSeconds);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr)
        return 0;
    return parts.tm_gmtoff;
}

TShownClock TShownClock::Local() { return TShownClock{LocalOffsetAt}; }

std::int64_t FirstInstantShowing(const TShownClock& Clock, std::int64_t ShownSeconds)
{
    if (!Clock.Shifted())
        return ShownSeconds;
    // Clear of the ends of the 64-bit range, where an offset could not be added.
    constexpr std::int64_t farthest = std::int64_t{1} << 60;
    if (ShownSeconds <= -farthest || ShownSeconds >= farthest)
        return ShownSeconds;
    // The offsets in force a day before and a day after: the wall time is shown by the
    // instant it gives with one of them, unless it falls in a skipped hour.
    const std::int64_t before = Clock.OffsetAt(ShownSeconds - SecondsPerDay);
    const std::int64_t after = Clock.OffsetAt(ShownSeconds + SecondsPerDay);
    std::optional<std::int64_t> first;
    for (const std::int64_t offset : {before, after}) {
        const std::int64_t instant = ShownSeconds - offset;
        if (Clock.OffsetAt(instant) == offset)
            first = first ? std::min(*first, instant) : instant;
    }
    if (first)
        return *first;
    // Skipped: the change lies between the two candidates; its instant is the first whose wall
    // clock is past ShownSeconds. Within that stretch the wall clock only moves forward.
    std::int64_t low = ShownSeconds - std::max(before, after), high = ShownSeconds - std::min(before, after);
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (middle + Clock.OffsetAt(middle) >= ShownSeconds)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

std::optional<std::int64_t> LogInstant(std::string_view Date, std::string_view Time)
{
    const std::optional<std::int64_t> day = ParseLogDate(Date);
    if (!day)
        return std::nullopt;
    const std::optional<std::int32_t> second = ParseLogTime(Time);
    if (!second)
        return std::nullopt;
    return *day * SecondsPerDay + *second;
}

std::string FormatOffset(std::int64_t OffsetSeconds)
{
    const char sign = OffsetSeconds < 0 ? '-' : '+';
    const std::int64_t minutes = (OffsetSeconds < 0 ? -OffsetSeconds : OffsetSeconds) / 60;
    char text[24];
    std::snprintf(text, sizeof text, "%c%02lld:%02lld", sign, static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

std::int64_t TOffsetCache::OffsetAt(std::int64_t UtcSeconds)
{
    const std::int64_t day = FloorDiv(UtcSeconds, SecondsPerDay);
    if (day == FSteadyDay)
        return FOffset;
    if (day == FChangingDay)
        return FClock.OffsetAt(UtcSeconds);
    const std::int64_t first = FClock.OffsetAt(day * SecondsPerDay);
    if (first == FClock.OffsetAt(day * SecondsPerDay + SecondsPerDay - 1)) {
        FSteadyDay = day;
        FOffset = first;
        return first;
    }
    FChangingDay = day;
    return FClock.OffsetAt(UtcSeconds);
}
