// SPDX-License-Identifier: MIT
#include "LogTime.h"

#include <cstdio>

namespace {

// Converts between a log's fixed-width date and time texts and counts of days or seconds, in
// integer arithmetic. Parsing checks the shape of the text before reading its numbers, and
// formatting splits seconds into a day and a remainder.
bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Does not check its input: callers run DigitsAt over the same positions first.
int Digits(std::string_view Text, std::size_t At, std::size_t Count)
{
    int value = 0;
    for (std::size_t i = At; i < At + Count; ++i)
        value = value * 10 + (Text[i] - '0');
    return value;
}

bool DigitsAt(std::string_view Text, std::initializer_list<std::size_t> Positions)
{
    for (const std::size_t at : Positions)
        if (!IsDigit(Text[at]))
            return false;
    return true;
}

// Howard Hinnant's days_from_civil and civil_from_days (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day)
{
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before.
    Year -= Month <= 2;
    const std::int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
    const std::int64_t yearOfEra = Year - era * 400;
    // Month lengths from March on follow 153 days per five months: April 1 gives (153 * 1 + 2) / 5
    // = 31.
    const std::int64_t dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t Days, std::int64_t& Year, int& Month, int& Day)
{
    Days += 719468;
    const std::int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const std::int64_t dayOfEra = Days - era * 146097;
    // Takes out the leap days before dividing: the era's last day, 146096, gives (146096 - 100 + 4
    // - 1) / 365 = 399, not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    Year = yearOfEra + era * 400 + (Month <= 2);
}

} // namespace

std::optional<std::int64_t> ParseLogDate(std::string_view Date)
{
    // The size test comes first, since the indexing after it relies on ten characters.
    if (Date.size() != 10 || Date[4] != '-' || Date[7] != '-' || !DigitsAt(Date, {0, 1, 2, 3, 5, 6, 8, 9}))
        return std::nullopt;
    const int month = Digits(Date, 5, 2);
    const int day = Digits(Date, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return DaysFromCivil(Digits(Date, 0, 4), month, day);
}

std::optional<std::int32_t> ParseLogTime(std::string_view Time)
{
    if (Time.size() != 8 || Time[2] != ':' || Time[5] != ':' || !DigitsAt(Time, {0, 1, 3, 4, 6, 7}))
        return std::nullopt;
    const int hours = Digits(Time, 0, 2);
    const int minutes = Digits(Time, 3, 2);
    const int seconds = Digits(Time, 6, 2);
    // Second 60 is let through for leap seconds, so "23:59:60" gives 86400.
    if (hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

std::string FormatLogTime(std::int64_t Seconds)
{
    // Rounds down before 1970 too: -1 is day -1 and second 86399, 1969-12-31 23:59:59.
    const std::int64_t days = (Seconds >= 0 ? Seconds : Seconds - 86399) / 86400;
    const std::int64_t ofDay = Seconds - days * 86400;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(year), month, day,
                  static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}
