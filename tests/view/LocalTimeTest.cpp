// SPDX-License-Identifier: MIT
// The machine's zone in the view: the cells, a search's typed dates, copy, export and the
// statistics' time axis all show the same instant, and a record without one stays as written.
#include "support/TempFile.h"
#include "support/ZoneGuard.h"
#include "text/LogDateTime.h"
#include "view/LogView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// UTC, across New York's change to summer time and a local midnight.
const std::string Records = "#Fields: date time cs-uri-stem sc-status\n"
                            "- 12:00:00 /c 200\n"          // no day: no instant
                            "2024-03-10 04:59:59 /a 200\n" // 03-09 23:59:59 EST
                            "2024-03-10 07:00:00 /b 200\n";// 03-10 03:00:00 EDT

// Binary mode keeps line ends and bytes as written, so the comparison with the export is exact.
std::string ReadFile(const std::string& Path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(Path, std::ios::binary).rdbuf();
    return bytes.str();
}

// Members are built in the order declared and destroyed in reverse: the zone is set before the
// session and view exist and outlasts them, and the view goes before the session it refers to.
class LocalTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(View.Open(PlanLoad({File.Path()})).Loaded);
        View.SetLocalTime(true);
        View.Refilter({});
        ASSERT_EQ(View.RowCount(), 3);
    }

    TZoneGuard Zone{NewYorkZone};
    TTempFile File{Records};
    TBlockingWaiter Waiter;
    TLogSession Session{Waiter};
    TLogView View{Session};
};

} // namespace

// Cells show the zone's date and time without an offset; copied text adds the offset to the time,
// since it leaves the view that would explain it.
TEST_F(LocalTimeTest, CellsAndCopyShowTheZoneAndTheLogsClockComesBack)
{
    struct TCase {
        std::int32_t Row;
        const char* Date;
        const char* Time;
        const char* Copied;
    };
    // Row 1: 04:59:59 UTC less 5 hours is 23:59:59 of the day before, so the date cell changes
    // too. Row 2: 07:00:00 UTC is the very second summer time begins, so 4 hours come off and
    // 03:00:00 is shown. Row 0 has no day, hence no conversion and no offset.
    const TCase cases[] = {
        {0, "-", "12:00:00", "- 12:00:00 /c 200 "},
        {1, "2024-03-09", "23:59:59", "2024-03-09 23:59:59-05:00 /a 200 "},
        {2, "2024-03-10", "03:00:00", "2024-03-10 03:00:00-04:00 /b 200 "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(View.ShownFieldText(c.Row, colDate), c.Date);
        EXPECT_EQ(View.ShownFieldText(c.Row, colTime), c.Time);
        EXPECT_EQ(View.RecordText(View.RecordOfRow(c.Row)), c.Copied);
    }
    EXPECT_EQ(View.LastRecordTime(), "2024-03-10 03:00:00");
    // No Refilter follows: the cells, the copied text and the last record's time must change on
    // the next call.
    View.SetLocalTime(false);
    EXPECT_EQ(View.ShownFieldText(1, colDate), "2024-03-10");
    EXPECT_EQ(View.ShownFieldText(1, colTime), "04:59:59");
    EXPECT_EQ(View.RecordText(View.RecordOfRow(1)), "2024-03-10 04:59:59 /a 200 ");
    EXPECT_EQ(View.LastRecordTime(), "2024-03-10 07:00:00");
}

// The filter passed in says nothing about the zone; the view's own setting decides. Record 1 is
// written as 2024-03-10 but matches 2024-03-09, its day in New York.
TEST_F(LocalTimeTest, ASearchTypesTheZonesDatesWhatEverTheFrontPassed)
{
    TFilterSettings filter;
    filter.SearchText = "2024-03-09";
    View.Refilter(filter);
    EXPECT_EQ(View.RowCount(), 1);
    EXPECT_EQ(View.RecordOfRow(0), 1);
    View.SetLocalTime(false);
    // The view's last filter is passed back after the switch, and must now be matched against the
    // dates as written, none of which is 2024-03-09.
    View.Refilter(View.Filter());
    ASSERT_EQ(View.RowCount(), 0);
}

TEST_F(LocalTimeTest, ExportWritesTheOffsetAndTheStatisticsCountInTheZone)
{
    TTempFile target{""};
    TExportLayout layout;
    layout.RecordAndKind = false;
    layout.Columns = {colDate, colTime, colUriStem};
    ASSERT_TRUE(View.Export(target.Path(), layout));
    EXPECT_EQ(ReadFile(target.Path()), "date\ttime\tcs-uri-stem\n"
                                       "-\t12:00:00\t/c\n"
                                       "2024-03-09\t23:59:59-05:00\t/a\n"
                                       "2024-03-10\t03:00:00-04:00\t/b\n");

    // The undated record does not enter the span. The first bucket starts on the whole minute at
    // or before the first record: 23:59:59 gives 23:59:00, in the zone's clock.
    const std::optional<TLogStatistics> stats = View.ComputeStatistics();
    ASSERT_TRUE(stats && stats->Span && stats->RequestsOverTime);
    EXPECT_EQ(FormatLogTime(stats->Span->First), "2024-03-09 23:59:59");
    EXPECT_EQ(FormatLogTime(stats->Span->Last), "2024-03-10 03:00:00");
    EXPECT_EQ(FormatLogTime(stats->RequestsOverTime->Buckets.front().Start), "2024-03-09 23:59:00");
}
