// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one reader of the dates and times a log writes, shared by the search, the sort and the
// statistics, so that a value the list shows is read alike by each of them. A date is
// "YYYY-MM-DD", a real day of the proleptic Gregorian calendar from 0000-01-01 to 9999-12-31
// (2016-02-30 is no date: such a text is not a time, however close it looks); a time is
// "HH:MM:SS" with hours 00-23 and minutes and seconds 00-59.
//
// Times are seconds since 1970-01-01 00:00:00 in the log's own clock (IIS writes UTC): no time
// zone is applied, so formatting a time read gives back the text it came from. Days and
// seconds before 1970 are negative; every division by a day or a bucket floors.

// Days since 1970-01-01 of a date; empty for any other text.
std::optional<std::int64_t> ParseLogDate(std::string_view Date);
// Seconds since midnight of a time; empty for any other text.
std::optional<std::int32_t> ParseLogTime(std::string_view Time);

// Days since 1970-01-01 of a calendar day (Month 1-12, Day 1-31; not checked).
std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day);
struct TCivilDate {
    std::int64_t Year;
    int Month;
    int Day;
};
TCivilDate CivilFromDays(std::int64_t Days);

// Whole days and seconds of the day, flooring: -1 second is day -1, 86399.
constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t FloorDiv(std::int64_t Value, std::int64_t Divisor)
{
    return Value / Divisor - ((Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? 1 : 0);
}

// "YYYY-MM-DD HH:MM:SS" of Seconds since 1970.
std::string FormatLogTime(std::int64_t Seconds);
