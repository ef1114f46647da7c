// SPDX-License-Identifier: MIT
#include "filtering/SmartSearch.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(SmartSearch, KeywordIsTrimmedAndAsciiLettersCapitalised)
{
    // The control character before the last blank is trimmed along with the white space, while the
    // blank between the words stays.
    EXPECT_EQ(MakeSearchKeyword(" \t\r\n get /a b\x01 "), "GET /A B");
    EXPECT_EQ(MakeSearchKeyword("mozilla"), "MOZILLA");
    EXPECT_EQ(MakeSearchKeyword("\xE5\x9B\xBD\xC3\xA9x"), "\xE5\x9B\xBD\xC3\xA9X"); // other bytes stay
    EXPECT_EQ(MakeSearchKeyword("   "), "");
    // In GB18030 a trail byte that looks like a letter is no letter: 說 is D5 66.
    EXPECT_EQ(MakeSearchKeyword("\xD5\x66 f", TTextEncoding::Gb18030), "\xD5\x66 F");
    // The same bytes without the encoding: 66 is then taken for the letter f and becomes 46, which
    // would turn the character into another one.
    EXPECT_EQ(MakeSearchKeyword("\xD5\x66 f"), "\xD5\x46 F");
}

TEST(SmartSearch, ClassificationInOrderOfTheTests)
{
    TWebLog all;
    // What counts is that the columns are declared; "d" and "t" are no date and no time, and the
    // results do not depend on them.
    ASSERT_TRUE(LoadBytes(all, "#Fields: date time sc-status\nd t 200\n"));
    TWebLog none; // declares neither date, time nor status
    ASSERT_TRUE(LoadBytes(none, "#Fields: cs-method\nGET\n"));

    struct TCase {
        const char* Text;
        TSearchKind Declared;   // with date, time and status declared
        TSearchKind Undeclared; // without them
    };
    // A text recognised as a status, date or time does not fall back to a keyword when its column
    // is missing: it becomes skNone. Methods and addresses are recognised in both logs. A status
    // runs from 200 to 599 and is read as an integer, so $194 is 256 + 144 + 4 = 404 and 0x1F4 is
    // 500.
    const TCase cases[] = {
        {"", skNone, skNone},
        {"  ", skNone, skNone},
        {"199", skKeyword, skKeyword},
        {"200", skStatus, skNone},
        {"404", skStatus, skNone},
        {" 404 ", skStatus, skNone},
        {"599", skStatus, skNone},
        {"600", skKeyword, skKeyword},
        {"100", skKeyword, skKeyword},
        {"0404", skStatus, skNone}, // read as an integer: a status that no record has
        {"+404", skStatus, skNone},
        {"$194", skStatus, skNone}, // hexadecimal 404
        {"0x1F4", skStatus, skNone},
        {"404a", skKeyword, skKeyword},
        {"2026-03-01", skDate, skNone},
        {"2024-02-29", skDate, skNone},
        {"2023-02-29", skKeyword, skKeyword}, // not a calendar date
        {"2026-13-01", skKeyword, skKeyword},
        {"2026-04-31", skKeyword, skKeyword},
        {"0000-01-01", skKeyword, skKeyword},
        {"2026-3-01", skKeyword, skKeyword},   // nine characters
        {"2026/03/01", skKeyword, skKeyword},
        {"12:30:59", skTime, skNone},
        {"00:00:00", skTime, skNone},
        {"23:59:59", skTime, skNone},
        {"24:00:00", skKeyword, skKeyword},
        {"12:60:00", skKeyword, skKeyword},
        {"1:30:59", skKeyword, skKeyword},
        {"get", skMethod, skMethod},
        {"Post", skMethod, skMethod},
        {"HEAD", skMethod, skMethod},
        {"put", skMethod, skMethod},
        {"DELETE", skKeyword, skKeyword},
        {"GETS", skKeyword, skKeyword},
        {"1.2.3.4", skKeyword, skKeyword},            // seven characters: free text
        {"10.0.0.1", skIP, skIP},                    // eight
        {"192.168.100.200", skIP, skIP},             // fifteen
        {"192.168.100.0200", skKeyword, skKeyword},  // sixteen
        {"256.1.1.1", skKeyword, skKeyword},
        {"10.0.0", skKeyword, skKeyword},
        {"mozilla", skKeyword, skKeyword},
        {"|", skKeyword, skKeyword},
        {"国际", skKeyword, skKeyword},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ClassifySearch(c.Text, all).Kind, c.Declared);
        EXPECT_EQ(ClassifySearch(c.Text, none).Kind, c.Undeclared);
    }
}

TEST(SmartSearch, DatesAndTimesAsTheLogWritesThem)
{
    // 2000 is a leap year because it divides by 400; 1900 divides by 100 but not by 400, so its
    // February has 28 days.
    EXPECT_TRUE(IsLogDate("2000-02-29"));
    EXPECT_FALSE(IsLogDate("1900-02-29"));
    EXPECT_TRUE(IsLogDate("0001-01-01"));
    EXPECT_FALSE(IsLogDate("2026-01-00"));
    EXPECT_FALSE(IsLogDate("2026-0a-01"));
    EXPECT_TRUE(IsLogTime("09:05:00"));
    EXPECT_FALSE(IsLogTime("09:05:60"));
    EXPECT_FALSE(IsLogTime("09-05-00"));
    // The length and the colons are right here, so the sign has to be refused by a test for
    // digits; a reader of integers could take "+9" for 9.
    EXPECT_FALSE(IsLogTime("+9:05:00"));
}

} // namespace
