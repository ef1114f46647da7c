// SPDX-License-Identifier: MIT
// Directives: which lines declare fields, how names map to columns, and header errors.
#include "support/LogFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadHeaders, NamesMapInAnyCaseAndUnknownNamesAreSkipped)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#FIELDS: DATE  TIME s-ip C-IP cs-method\n"
                               "2026-01-01 10:00:00 10.0.0.1 1.2.3.4 GET\n"));
    EXPECT_EQ(log.FieldMap(), (std::vector<std::int32_t>{colDate, colTime, -1, colClientIP, colMethod}));
    // One digit per column, in column order and not in the order of the directive; s-ip leaves no
    // mark here.
    EXPECT_EQ(DeclaredColumns(log), "11100100000000");
    EXPECT_EQ(FieldOf(log, 0, colClientIP), "1.2.3.4");
    EXPECT_EQ(FieldOf(log, 0, colMethod), "GET");
}

// False means that no record was read, not that the load broke off: the format and the columns the
// directives gave stay in the log.
TEST(LoadHeaders, DirectivesOnlyGiveFalseButDeclareColumns)
{
    TWebLog log;
    EXPECT_FALSE(LoadBytes(log, "#Software: Microsoft Internet Information Services 10.0\n"
                                "#Version: 1.0\n"
                                "#Fields: date sc-status\n"));
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(DeclaredColumns(log), "10000010000000");
    EXPECT_EQ(log.Format(), 1);
}

TEST(LoadHeaders, SoftwareDirectiveIsRecognisedInAnyCase)
{
    TWebLog log;
    EXPECT_FALSE(LoadBytes(log, "#software: MICROSOFT internet information services 7.5\n"));
    EXPECT_EQ(log.Format(), 1);
    // The same log loads again, so the 1 left by the load before must go back to 0 for a product
    // name that does not match.
    EXPECT_FALSE(LoadBytes(log, "#Software: Microsoft HTTP Server API 2.0\n"));
    EXPECT_EQ(log.Format(), 0);
}

// A fields directive replaces the field map for the lines after it, while the declared columns are
// the union of both blocks. The second record therefore has an empty date and method although the
// log declares both columns.
TEST(LoadHeaders, EachBlockUsesItsOwnFieldsAndDeclaredColumnsAccumulate)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time cs-method\n"
                               "2026-01-01 10:00:00 GET\n"
                               "#Software: Microsoft Internet Information Services 10.0\n"
                               "#Fields: time sc-status cs-uri-stem\n"
                               "11:00:00 404 /a.png\n"));
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(DeclaredColumns(log), "11110010000000");
    EXPECT_EQ(FieldsOf(log, 0), (std::vector<std::string>{"2026-01-01", "10:00:00", "GET", "", "", "", "", "", "",
                                                          "", "", "", "", ""}));
    EXPECT_EQ(FieldsOf(log, 1), (std::vector<std::string>{"", "11:00:00", "", "/a.png", "", "", "404", "", "", "",
                                                          "", "", "", ""}));
    EXPECT_EQ(log.GetRecord(1)->Kind, rkResource);
}

TEST(LoadHeaders, ANameGivenTwiceKeepsTheLaterToken)
{
    TWebLog log;
    // Tokens 0 and 2 both belong to the date column, and the one further right in the line wins.
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time date\nfirst t second\n"));
    EXPECT_EQ(FieldOf(log, 0, colDate), "second");
}

TEST(LoadHeaders, DataBeforeAnyFieldsDirectiveEndsReadingQuietly)
{
    // None of these texts may throw: a data line met without a field map gives false and no
    // records. In the second case "#Fields:" with no blank after the colon does not count as a
    // fields directive, so the line below it is data without a map.
    struct TCase {
        const char* Name;
        const char* Text;
    };
    const TCase cases[] = {
        {"foreign format", "127.0.0.1 - - [01/Jan/2026] \"GET / HTTP/1.1\" 200\n#Fields: date\nd\n"},
        {"colon without blank", "#Fields:date time\n2026-01-01 10:00:00\n"},
        // Reading stops at that line: a good log after it is not read.
        {"data first", "d0\n#Fields: date\nd1\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWebLog log;
        EXPECT_FALSE(LoadBytes(log, c.Text));
        EXPECT_EQ(log.Count(), 0);
    }
}

TEST(LoadHeaders, FieldsDirectiveWithoutNamesFailsWithTheLine)
{
    // Blanks, tabs and control characters do not make a name, so each of these directives is as
    // good as empty.
    for (const std::string directive : {"#Fields: ", "#fields:  \t ", "#FIELDS: \x01\x02"}) {
        SCOPED_TRACE(directive);
        TWebLog log;
        try {
            // The directive ends in CRLF, but the message expected below has no CR: it quotes the
            // line as cut, with its own letter case and trailing blanks.
            LoadBytes(log, "#Fields: date\nd1\nd2\n" + directive + "\r\nd3\n");
            ADD_FAILURE() << "no error";
        } catch (const EWebLogError& error) {
            EXPECT_EQ(error.what(), "无法解析日志标题: " + directive);
        }
        EXPECT_EQ(log.Count(), 2); // the records before the directive stay
        EXPECT_EQ(FieldOf(log, 1, colDate), "d2");
    }
}

// Parsing stops at the directive while the rest of a large file is still being read.
TEST(LoadHeaders, ABadDirectiveEarlyInALargeFileKeepsTheRecordsBeforeIt)
{
    std::string text = "#Fields: date\nd1\nd2\n#Fields: \t\n";
    while (text.size() < (std::size_t{16} << 20))
        text += "d3 and more of the same line to fill the file\n";
    TWebLog log;
    EXPECT_THROW(LoadBytes(log, text), EWebLogError);
    EXPECT_EQ(log.Count(), 2);
    EXPECT_FALSE(LoadBytes(log, "d0\n" + text)); // a foreign first line ends reading just as early
    // The two records kept from the failed load above must be gone as well.
    EXPECT_EQ(log.Count(), 0);
}

TEST(LoadHeaders, ByteOrderMarkIsSkipped)
{
    TWebLog log;
    // With the mark left in place the first line would not begin with '#'. It would be data before
    // any fields directive, and the load would give false.
    ASSERT_TRUE(LoadBytes(log, "\xEF\xBB\xBF#Fields: date cs-uri-stem\n2026-01-01 /首页.html\n"));
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/首页.html");
    EXPECT_EQ(log.Encoding(), TTextEncoding::Utf8);
}

// Logs joined with cat keep each block's byte-order mark at the start of a line. In a UTF-8
// log it goes before the line is classified; in a GB18030 log the bytes are a character.
TEST(LoadHeaders, ByteOrderMarksOfJoinedLogsAreSkipped)
{
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(std::string(PELORIN_TEST_DATA) + "/repro/concat-bom.log"));
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/a.htm");
    EXPECT_EQ(FieldOf(log, 1, colDate), "2024-01-02");
    EXPECT_EQ(FieldOf(log, 1, colUriStem), "/b.htm");
    EXPECT_EQ(log.Encoding(), TTextEncoding::Utf8);

    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::string> Dates;
        TTextEncoding Encoding;
    };
    const std::string joined = "\xEF\xBB\xBF#Fields: date cs-uri-stem\nd1 /a.html\n";
    // In the first case the last line is only a mark, empty once that is removed, so it adds no
    // record. In the third, D0 C2 is not valid UTF-8 and the log is taken as GB18030: the marked
    // line is then data, its text up to the first blank becomes the date, and d1 is still read by
    // the first directive's map.
    const TCase cases[] = {
        {"utf-8, marked", "\xEF\xBB\xBF#Fields: date\nd1\n" + joined + "\xEF\xBB\xBF\n", {"d1", "d1"},
         TTextEncoding::Utf8},
        {"utf-8, unmarked", "#Fields: date\nd0 /首页\n" + joined, {"d0", "d1"}, TTextEncoding::Utf8},
        {"gb18030 before the mark", "#Fields: date\nd0 /\xD0\xC2\n" + joined,
         {"d0", "\xEF\xBB\xBF#Fields:", "d1"}, TTextEncoding::Gb18030},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One log takes all the cases in turn, so each load must replace the records and the
        // encoding of the one before.
        ASSERT_TRUE(LoadBytes(log, c.Text));
        std::vector<std::string> dates;
        for (std::int32_t i = 0; i < log.Count(); ++i)
            dates.push_back(FieldOf(log, i, colDate));
        EXPECT_EQ(dates, c.Dates);
        EXPECT_EQ(log.Encoding(), c.Encoding);
    }
}

} // namespace
