// SPDX-License-Identifier: MIT
// How the loader cuts a file into lines and lines into tokens.
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr std::string_view ThreeFields = "#Fields: date time cs-method\n";

TEST(LoadLines, LineEndsCarriageReturnsAndEmptyLines)
{
    TWebLog log;
    // CRLF, a CR inside a line (dropped), empty lines, and a last line without a line end.
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time cs-method\r\n"
                               "2026-01-01 10:00:00 GET\r\n"
                               "\r\n"
                               "\n"
                               "2026-01-02 10:\r00:01 PO\rST\r\n"
                               "2026-01-03 10:00:02 HEAD"));
    ASSERT_EQ(log.Count(), 3);
    EXPECT_EQ(FieldOf(log, 0, colMethod), "GET");
    EXPECT_EQ(FieldOf(log, 1, colTime), "10:00:01");
    EXPECT_EQ(FieldOf(log, 1, colMethod), "POST");
    EXPECT_EQ(FieldOf(log, 2, colMethod), "HEAD");
}

// Dropped before the line is known to be empty, a directive or data, whatever the field
// list names: a line of CRs is empty, and a CR before '#' still makes a directive.
TEST(LoadLines, CarriageReturnsGoBeforeTheLineIsClassified)
{
    const std::string dataFolder = PELORIN_TEST_DATA;
    for (const char* fields : {"x-foo x-bar", "date x-bar", "x-foo date"}) {
        SCOPED_TRACE(fields);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, std::string("#Fields: ") + fields + "\r\nabc\r\n\r\r\n\r\n\r\r#Fields: date time\r\n"
                                                                     "2024-01-01 00:00:01"));
        ASSERT_EQ(log.Count(), 2);
        EXPECT_EQ(FieldOf(log, 1, colDate), "2024-01-01");
        EXPECT_EQ(FieldOf(log, 1, colTime), "00:00:01");
    }
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(dataFolder + "/repro/cr-unknown.log"));
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(FieldsOf(log, 0), std::vector<std::string>(FieldCount));
    EXPECT_EQ(FieldOf(log, 1, colDate), "2024-01-01");
    EXPECT_EQ(FieldOf(log, 1, colTime), "00:00:01");
    EXPECT_EQ(DeclaredColumns(log), "11000000000000");
}

TEST(LoadLines, CtrlZEndsTheFile)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, std::string(ThreeFields) + "2026-01-01 10:00:00 GET\n"
                                                          "2026-01-02 10:00:01 PUT\x1A"
                                                          "rest of the line\n"
                                                          "2026-01-03 10:00:02 HEAD\n"));
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(FieldOf(log, 1, colMethod), "PUT");
}

TEST(LoadLines, TokensSplitAtEveryBlank)
{
    struct TCase {
        const char* Line;
        std::vector<std::string> DateTimeMethod;
    };
    const TCase cases[] = {
        {"d t GET", {"d", "t", "GET"}},
        {"d t  GET", {"d", "t", ""}},          // two blanks: an empty token between them
        {" d t GET", {"", "d", "t"}},          // a leading blank: an empty first token
        {"d t ", {"d", "t", ""}},              // a trailing blank: no further token
        {"d", {"d", "", ""}},                  // fewer tokens than fields
        {"d t GET x y z", {"d", "t", "GET"}},  // more tokens than fields
        {"d\tt GET", {"d\tt", "GET", ""}},     // a tab is part of a token
        {" ", {"", "", ""}},                   // blanks alone still make a record
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, std::string(ThreeFields) + c.Line + "\n"));
        ASSERT_EQ(log.Count(), 1);
        const std::vector<std::string> got = {FieldOf(log, 0, colDate), FieldOf(log, 0, colTime),
                                              FieldOf(log, 0, colMethod)};
        EXPECT_EQ(got, c.DateTimeMethod);
    }
}

TEST(LoadLines, DashMeansEmptyOnlyForQueryAndUserAgent)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs-uri-query cs(User-Agent) cs(Cookie) cs(Referer) c-ip\n"
                               "- - - - -\n"
                               "-- -x - - 1.2.3.4\n"));
    EXPECT_EQ(FieldsOf(log, 0), (std::vector<std::string>{"", "", "", "", "", "-", "", "", "-", "", "-", "", "", ""}));
    EXPECT_EQ(FieldOf(log, 1, colUriQuery), "--");
    EXPECT_EQ(FieldOf(log, 1, colUserAgent), "-x");
}

// Lines too long for 16-bit offsets keep their fields all the same, and a line longer than
// the read blocks is found whole while the reader is still filling it.
TEST(LoadLines, LinesOfAnyLength)
{
    for (const std::size_t length :
         {std::size_t{65534}, std::size_t{65535}, std::size_t{300000}, (std::size_t{7} << 20) + 3}) {
        SCOPED_TRACE(length);
        const std::string longUri = "/" + std::string(length - 16, 'a') + ".js";
        const std::string head = "d " + longUri + " ";
        const std::string status = "ok" + std::string(length - head.size() - 2, 'z');
        const std::string line = head + status;
        ASSERT_EQ(line.size(), length);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, "#Fields: date cs-uri-stem sc-status\n" + line + "\nd2 /b.gif 404\n"));
        ASSERT_EQ(log.Count(), 2);
        EXPECT_EQ(FieldOf(log, 0, colUriStem), longUri);
        EXPECT_EQ(FieldOf(log, 0, colStatus), status);
        EXPECT_EQ(log.GetRecord(0)->Kind, rkResource);
        EXPECT_EQ(FieldsOf(log, 1)[colStatus], "404");
    }
}

// Every field view, of a declared column or not, points into its own line, never at null:
// the filter copies from and prefetches at any view.
void ExpectViewsInsideTheirLines(const TWebLog& Log, std::string_view Text)
{
    std::size_t longestLine = 0;
    for (std::size_t at = 0; at < Text.size();) {
        const std::size_t end = std::min(Text.find('\n', at), Text.size());
        longestLine = std::max(longestLine, end - at);
        at = end + 1;
    }
    for (std::int32_t i = 0; i < Log.Count(); ++i) {
        const TRecordFields& fields = Log.GetRecord(i)->Fields;
        const char* lowest = fields[0].data();
        const char* highest = lowest;
        for (int column = 0; column < FieldCount; ++column) {
            ASSERT_NE(fields[column].data(), nullptr) << "record " << i << ", column " << column;
            lowest = std::min(lowest, fields[column].data());
            highest = std::max(highest, fields[column].data() + fields[column].size());
        }
        EXPECT_LE(static_cast<std::size_t>(highest - lowest), longestLine) << "record " << i;
    }
}

TEST(LoadLines, EveryViewLiesInsideItsLine)
{
    const std::string wide(70000, 'w');
    const std::string dataFolder = PELORIN_TEST_DATA;
    struct TCase {
        const char* Name;
        std::string Text;
    };
    const TCase cases[] = {
        {"undeclared columns", "#Fields: cs-uri-stem\n/" + wide + "\n/short.gif\n"},
        {"missing columns", "#Fields: date time cs-uri-stem c-ip sc-status\nd t /" + wide + "\nd\n"},
        {"unnamed columns only", "#Fields: x-a date\n" + wide + "\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, c.Text));
        ExpectViewsInsideTheirLines(log, c.Text);
    }
    for (const char* name : {"repro/wide-null-memcpy.log", "repro/wide-prefetch-null.log"}) {
        SCOPED_TRACE(name);
        std::ifstream file(dataFolder + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(text.size(), std::size_t{65536});
        TWebLog log;
        ASSERT_TRUE(log.LoadFromFile(dataFolder + "/" + name));
        ExpectViewsInsideTheirLines(log, text);
    }
}

// Read in blocks while the parser follows: lines of every length straddle the block edges.
TEST(LoadLines, ALogLargerThanTheReadBlocks)
{
    std::string text = "#Fields: date cs-uri-stem\r\n";
    std::vector<std::string> uris;
    for (int i = 0; text.size() < (std::size_t{5} << 20); ++i) {
        uris.push_back("/" + std::string(static_cast<std::size_t>(i % 301), 'a') + std::to_string(i) + ".css");
        text += "d" + std::to_string(i) + " " + uris.back() + (i % 7 == 0 ? "\r\n" : "\n");
    }
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, text));
    ASSERT_EQ(log.Count(), static_cast<std::int32_t>(uris.size()));
    for (std::int32_t i = 0; i < log.Count(); ++i) {
        ASSERT_EQ(FieldOf(log, i, colUriStem), uris[static_cast<std::size_t>(i)]) << "record " << i;
        ASSERT_EQ(FieldOf(log, i, colDate), "d" + std::to_string(i));
    }
}

TEST(LoadLines, NulBytesStayInTheirField)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, std::string("#Fields: date cs-uri-stem\nd /a\0b.gif\n", 37)));
    EXPECT_EQ(FieldOf(log, 0, colUriStem), std::string("/a\0b.gif", 8));
}

} // namespace
