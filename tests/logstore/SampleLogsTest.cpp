// SPDX-License-Identifier: MIT
// Real logs from other projects (tests/data/iis/SOURCES.md) and the bundled sample.
#include "support/LogFixture.h"

#include <gtest/gtest.h>

namespace {

const std::string DataFolder = PELORIN_TEST_DATA;

TEST(SampleLogs, RecordCountsAndDeclaredColumns)
{
    struct TCase {
        const char* File;
        std::int32_t Records;
        const char* Declared; // flags of the fourteen columns
    };
    const TCase cases[] = {
        {"iis/lnav-logfile_w3c_big.0", 210, "11111111001111"},
        {"iis/lnav-logfile_w3c.3", 3, "00111111001000"},
        {"iis/lnav-logfile_w3c.6", 1, "11111111001111"},
        {"iis/plaso-iis10_edge_cases.log", 15, "11111111001001"},
        {"iis/plaso-iis_without_date.log", 11, "01111111000000"},
        {"iis/brianary-scripts-ex960101.log", 5, "11111111101111"},
        {"iis/beats-iis-access-test.log", 5, "11111111111111"},
        {"../../samples/sample.log", 320, "11111111111111"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TWebLog log;
        EXPECT_EQ(log.LoadFromFile(DataFolder + "/" + c.File), c.Records > 0);
        EXPECT_EQ(log.FileError(), 0);
        EXPECT_EQ(log.Count(), c.Records);
        EXPECT_EQ(DeclaredColumns(log), c.Declared);
    }
}

TEST(SampleLogs, FieldsOfRealRecords)
{
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(DataFolder + "/iis/lnav-logfile_w3c_big.0"));
    // The last record of the last of eleven header blocks.
    const std::int32_t last = log.Count() - 1;
    EXPECT_EQ(FieldOf(log, last, colDate), "2015-01-13");
    EXPECT_EQ(FieldOf(log, last, colClientIP), "188.165.15.50");

    // A double blank after s-port yields an empty token, which moves every later value one
    // column on: the client address lands under cs-username, which the log does not show.
    ASSERT_TRUE(log.LoadFromFile(DataFolder + "/iis/plaso-iis10_edge_cases.log"));
    EXPECT_EQ(FieldOf(log, 0, colClientIP), "random\\ranuser1");

    ASSERT_TRUE(log.LoadFromFile(DataFolder + "/iis/plaso-iis_without_date.log"));
    EXPECT_EQ(FieldOf(log, log.Count() - 1, colStatus), "302"); // the last line has no line end

    ASSERT_TRUE(log.LoadFromFile(DataFolder + "/iis/lnav-logfile_w3c.6"));
    EXPECT_EQ(log.Encoding(), TTextEncoding::Utf8);
    EXPECT_EQ(FieldOf(log, 0, colUserAgent).substr(0, 13), "ÄÖÜäöü\\");
}

} // namespace
