// SPDX-License-Identifier: MIT
// The one reader of each kind of value a log writes: dates and times, numbers, and the bytes
// of a field as UTF-8 text.
#include "text/LogDateTime.h"
#include "text/LogNumber.h"
#include "text/Utf8Text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace {

// Pins down how the text of a log becomes values and back: dates as days counted from 1970-01-01,
// times as seconds within a day, numbers as unsigned 64-bit values, fields as UTF-8. The date,
// time and number readers return an optional, so a malformed text gives no value rather than one
// that looks real. Days times SecondsPerDay plus the time of day make the single count that
// FormatLogTime turns back into text.
TEST(LogValuesTest, DatesAreRealDaysFromYearZeroOn)
{
    struct TCase {
        std::string_view Text;
        std::optional<std::int64_t> Days;
    };
    // 2000-02-29 is 30 years of 365 days plus 7 leap days, then 31 + 28 days: 10957 + 59 = 11016.
    // 1900 has no February 29, since a year divisible by 100 is a leap year only if 400 divides it
    // too.
    const TCase cases[] = {
        {"1970-01-01", 0},
        {"1969-12-31", -1},
        {"2000-02-29", 11016},
        {"2016-02-29", 16860},
        {"0000-01-01", -719528},
        {"9999-12-31", 2932896},
        {"2016-02-30", std::nullopt}, // no such day: not read as March 1st
        {"2026-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-01-00", std::nullopt},
        {"2026-0a-01", std::nullopt},
        {"2026/01/01", std::nullopt},
        {"-", std::nullopt},
        {"2026-01-011", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseLogDate(c.Text), c.Days);
    }
}

TEST(LogValuesTest, TimesAreSecondsOfOneDay)
{
    EXPECT_EQ(ParseLogTime("00:00:00"), 0);
    EXPECT_EQ(ParseLogTime("23:59:59"), 86399);
    // Each part needs two digits and its own range, so a leap second, 23:59:60, is refused.
    // "+9:05:00" has the right length and colons, and only the sign in place of a digit rules it
    // out.
    for (const std::string_view bad : {"24:00:00", "23:60:00", "23:59:60", "9:05:00", "09-05-00", "+9:05:00", "-", ""})
        EXPECT_EQ(ParseLogTime(bad), std::nullopt) << bad;
}

TEST(LogValuesTest, TimesFormatBackToTheTextTheyCameFrom)
{
    for (const std::string_view text : {"1970-01-01 00:00:00", "1969-12-31 23:58:10", "0000-01-01 00:00:00",
                                        "9999-12-31 23:59:59", "2016-02-29 12:34:56"}) {
        // The date is bytes 0 to 9 and the time starts at 11, after the blank. 1969-12-31 23:58:10
        // gives -86400 + 86290 = -110.
        const std::int64_t seconds =
            *ParseLogDate(text.substr(0, 10)) * SecondsPerDay + *ParseLogTime(text.substr(11));
        EXPECT_EQ(FormatLogTime(seconds), text);
    }
    // Plain C++ division truncates toward zero, so -1 / 60 would be 0 and put a second before 1970
    // into the minute after it. An exact multiple such as -60 must not be rounded down further.
    EXPECT_EQ(FloorDiv(-1, 60), -1);
    EXPECT_EQ(FloorDiv(-60, 60), -1);
    EXPECT_EQ(FloorDiv(59, 60), 0);
}

TEST(LogValuesTest, NumbersAreDigitsOnlyAndSaturate)
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(ParseLogNumber("0")->Value, 0u);
    EXPECT_EQ(ParseLogNumber("0200")->Value, 200u);
    EXPECT_EQ(ParseLogNumber("18446744073709551615")->Value, most);
    // The flag tells the largest value itself from a greater number that was held at it.
    EXPECT_FALSE(ParseLogNumber("18446744073709551615")->Saturated);
    EXPECT_TRUE(ParseLogNumber("18446744073709551616")->Saturated);
    EXPECT_EQ(ParseLogNumber("99999999999999999999999")->Value, most);
    for (const std::string_view bad : {"", "-", "+1", "1.5", " 1", "12a"})
        EXPECT_FALSE(ParseLogNumber(bad).has_value()) << bad;
}

TEST(LogValuesTest, BadBytesBecomeOneReplacementEachAndTheirNeighboursSurvive)
{
    struct TCase {
        std::string_view Bytes;
        TTextEncoding Encoding;
        std::string_view Utf8;
    };
    // Replacements (EF BF BD) are counted by bad byte, not by bad sequence: the cut-off E4 B8
    // gives two and the surrogate ED A0 80 gives three.
    const TCase cases[] = {
        {"/\xE4\xB8\xAD\xFF.html", TTextEncoding::Utf8, "/\xE4\xB8\xAD\xEF\xBF\xBD.html"},
        {"/\xE4\xB8.x", TTextEncoding::Utf8, "/\xEF\xBF\xBD\xEF\xBF\xBD.x"},           // cut off
        {"\xC0\xAF", TTextEncoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", TTextEncoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x98\x80!", TTextEncoding::Utf8, "\xF0\x9F\x98\x80!"},
        {"/\xD6\xD0\xFF.html", TTextEncoding::Gb18030, "/\xE4\xB8\xAD\xEF\xBF\xBD.html"}, // 中 in GB18030
        {"plain", TTextEncoding::Gb18030, "plain"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        EXPECT_EQ(LogTextToUtf8(c.Bytes, c.Encoding), c.Utf8);
    }
}

} // namespace
