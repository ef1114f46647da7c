// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The zone in which dates and times are shown, typed and counted. A log's date and time columns
// are one instant in the log's own clock (IIS writes UTC, text/LogDateTime.h reads it); a shown
// clock moves that instant by the offset its zone has at it. Fields are never rewritten: the
// move is made where a value is shown, compared or counted.
struct TShownClock {
    // Seconds to add to a UTC instant to give the zone's wall clock; empty: the log's own clock.
    // Called from several threads at once (the walk, the statistics), so it must be safe so.
    std::function<std::int64_t(std::int64_t UtcSeconds)> OffsetAt;

    bool Shifted() const { return static_cast<bool>(OffsetAt); }
    // The machine's zone, by TZ and the system's rules for each instant (localtime_r).
    static TShownClock Local();
};

// The offset of the machine's zone at an instant; 0 where the system cannot tell.
std::int64_t LocalOffsetAt(std::int64_t UtcSeconds);

// The first instant whose wall clock in Clock is Shown or later: the UTC bound of a typed
// date or time. A wall time that the zone skips (the hour a change to summer time leaves
// out) gives the instant of the change; one it shows twice gives the first.
std::int64_t FirstInstantShowing(const TShownClock& Clock, std::int64_t ShownSeconds);

// A record's date and time fields as one instant, seconds since 1970 in the log's clock; empty
// unless both read as a date and a time.
std::optional<std::int64_t> LogInstant(std::string_view Date, std::string_view Time);

// "+08:00", "-04:00", "+05:45": an offset as ISO 8601 writes it.
std::string FormatOffset(std::int64_t OffsetSeconds);

// The offsets of one thread's walk over many records, asked of Clock once per UTC day in place
// of once per record: a day whose first and last second have the same offset is taken to keep
// it throughout (no zone changes its offset twice within a day); a day of a change asks for
// each instant.
class TOffsetCache {
public:
    explicit TOffsetCache(TShownClock Clock) : FClock(std::move(Clock)) {}

    std::int64_t OffsetAt(std::int64_t UtcSeconds);
    // The instant as its wall clock shows it.
    std::int64_t Shown(std::int64_t UtcSeconds) { return UtcSeconds + OffsetAt(UtcSeconds); }

private:
    static constexpr std::int64_t NoDay = INT64_MIN;
    TShownClock FClock;
    std::int64_t FSteadyDay = NoDay;   // a day of one offset, FOffset
    std::int64_t FOffset = 0;
    std::int64_t FChangingDay = NoDay; // a day whose offset changes
};
