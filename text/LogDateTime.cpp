// SPDX-License-Identifier: MIT
#include "LogDateTime.h"

#include <cstdio>

namespace {

// Converts between log text and counts of days or seconds, using integer arithmetic alone. Parsing
// checks the length and separators first, then reads fixed-width fields through Digits and checks
// their ranges; for a date, DaysFromCivil then makes the day number. Formatting goes the other
// way: FormatLogTime splits the seconds into a day and a remainder, and CivilFromDays turns the
// day back into a date.
bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// The value of Count digits from At; -1 when one of them is no digit.
int Digits(std::string_view Text, std::size_t At, std::size_t Count)
{
    // Text is indexed without a bounds check, so callers must confirm its length first.
    int value = 0;
    for (std::size_t i = At; i < At + Count; ++i) {
        if (!IsDigit(Text[i]))
            return -1;
        value = value * 10 + (Text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInMonth(int Year, int Month)
{
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month indexes the table directly and must already be 1-12.
    return days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

} // namespace

// Howard Hinnant's days_from_civil and civil_from_days.
std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day)
{
    // Years are counted from March so that the leap day comes last: February 2024 belongs to year
    // 2023 here.
    Year -= Month <= 2;
    const std::int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
    const std::int64_t yearOfEra = Year - era * 400;
    // March is month 0 and January month 10: 1 March gives day 0, and 1 January gives (153 * 10 +
    // 2) / 5 = 306.
    const std::int64_t dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 1970-01-01 is day 719468 counted from 0000-03-01.
    return era * 146097 + dayOfEra - 719468;
}

TCivilDate CivilFromDays(std::int64_t Days)
{
    Days += 719468;
    const std::int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const std::int64_t dayOfEra = Days - era * 146097;
    // Leap days are taken out before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    TCivilDate date{};
    date.Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.Year = yearOfEra + era * 400 + (date.Month <= 2);
    return date;
}

std::optional<std::int64_t> ParseLogDate(std::string_view Date)
{
    if (Date.size() != 10 || Date[4] != '-' || Date[7] != '-')
        return std::nullopt;
    const int year = Digits(Date, 0, 4);
    const int month = Digits(Date, 5, 2);
    const int day = Digits(Date, 8, 2);
    // The month is tested before DaysInMonth uses it as an index. A field with a non-digit is -1
    // and fails here too.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return DaysFromCivil(year, month, day);
}

std::optional<std::int32_t> ParseLogTime(std::string_view Time)
{
    if (Time.size() != 8 || Time[2] != ':' || Time[5] != ':')
        return std::nullopt;
    const int hours = Digits(Time, 0, 2);
    const int minutes = Digits(Time, 3, 2);
    const int seconds = Digits(Time, 6, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

std::string FormatLogTime(std::int64_t Seconds)
{
    const std::int64_t days = FloorDiv(Seconds, SecondsPerDay);
    // Because the day is floored, this is 0 to 86399 even before 1970: -1 gives 1969-12-31
    // 23:59:59.
    const std::int64_t ofDay = Seconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(date.Year), date.Month,
                  date.Day, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                  static_cast<int>(ofDay % 60));
    return text;
}
