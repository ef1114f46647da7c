// SPDX-License-Identifier: MIT
// The figures of a small log worked out by hand, the bucket sizes at their edges, a log that
// does not log user agents or times taken, and the values a log should not hold: dates before
// 1970 or that do not exist, numbers past 2^64, padded status codes, columns left out of some
// header blocks.
#include "filtering/CrawlerFlags.h"
#include "filtering/FilterEngine.h"
#include "statistics/LogStatistics.h"
#include "statistics/StatsAccumulator.h"
#include "statistics/StatsJson.h"
#include "text/LogDateTime.h"
#include "text/Utf8Text.h"
#include "support/HelperThreadSeam.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

class LogStatisticsTest : public testing::Test {
protected:

    TIntegerList AllRows() const
    {
        TIntegerList rows;
        for (std::int32_t i = 0; i < Log.Count(); ++i)
            rows.Add(i);
        return rows;
    }

    TWebLog Log;
};

// 24 records over two days. Every top list has a tie, which the first appearance breaks.
std::string HandLog()
{
    std::string log = "#Fields: date time cs-uri-stem c-ip cs(User-Agent) cs(Referer) sc-status sc-bytes time-taken\n";
    const auto line = [&](const char* DateTime, const char* Uri, const char* Ip, const char* Agent,
                          const char* Referer, int Status, int Bytes, int TimeTaken) {
        log += std::string(DateTime) + ' ' + Uri + ' ' + Ip + ' ' + Agent + ' ' + Referer + ' ' +
               std::to_string(Status) + ' ' + std::to_string(Bytes) + ' ' + std::to_string(TimeTaken) + '\n';
    };
    for (int i = 0; i < 10; ++i) // rows 0-9
        line("2026-03-01 23:55:00", "/z", "10.0.0.2", "Mozilla/5.0", "-", 200, 100, 50);
    for (int i = 0; i < 2; ++i) // rows 10-11
        line("2026-03-01 23:59:59", "/a", "10.0.0.1", "Baiduspider", "http://x/", 200, 100, 50);
    for (int i = 0; i < 8; ++i) // rows 12-19
        line("2026-03-02 00:00:00", "/a", "10.0.0.1", "Baiduspider", "http://x/", 200, 100, 50);
    line("2026-03-02 00:02:10", "/missing", "10.0.0.3", "Mozilla/5.0", "http://w/", 404, 10, 1000); // 20
    line("2026-03-02 00:02:10", "/gone", "10.0.0.3", "Mozilla/5.0", "http://v/", 404, 10, 900);     // 21
    line("2026-03-02 00:04:59", "/z", "10.0.0.4", "Baiduspider", "http://y/", 500, 0, 7);           // 22
    line("2026-03-02 00:03:00", "/a", "10.0.0.4", "Baiduspider", "http://y/", 301, 0, 7);           // 23
    return log;
}

struct TExpectedEntry {
    std::string Value;
    std::int64_t Hits;
    std::optional<std::uint64_t> Bytes;
    std::optional<double> MeanTimeTaken;
};

void ExpectList(const std::optional<std::vector<TTopEntry>>& List, const std::vector<TExpectedEntry>& Expected,
                std::int64_t Shown)
{
    ASSERT_TRUE(List.has_value());
    ASSERT_EQ(List->size(), Expected.size());
    for (std::size_t i = 0; i < Expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        const TTopEntry& entry = (*List)[i];
        EXPECT_EQ(entry.Value, Expected[i].Value);
        EXPECT_EQ(entry.Hits, Expected[i].Hits);
        EXPECT_DOUBLE_EQ(entry.Share, static_cast<double>(Expected[i].Hits) / static_cast<double>(Shown));
        EXPECT_EQ(entry.BytesSent, Expected[i].Bytes);
        ASSERT_EQ(entry.MeanTimeTaken.has_value(), Expected[i].MeanTimeTaken.has_value());
        if (entry.MeanTimeTaken) {
            EXPECT_DOUBLE_EQ(*entry.MeanTimeTaken, *Expected[i].MeanTimeTaken);
        }
    }
}

TEST_F(LogStatisticsTest, FiguresOfAHandCountedLog)
{
    ASSERT_TRUE(LoadBytes(Log, HandLog()));
    ASSERT_EQ(Log.Count(), 24);
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats.has_value());

    EXPECT_EQ(stats->Shown, 24);
    EXPECT_EQ(stats->Total, 24);
    EXPECT_TRUE(stats->LeftOut.empty());
    ASSERT_TRUE(stats->Span.has_value());
    EXPECT_EQ(FormatLogTime(stats->Span->First), "2026-03-01 23:55:00");
    EXPECT_EQ(FormatLogTime(stats->Span->Last), "2026-03-02 00:04:59");
    // 10.0.0.2+Mozilla on day 1; 10.0.0.1+Baidu on day 1 and again on day 2;
    // 10.0.0.3+Mozilla and 10.0.0.4+Baidu on day 2.
    EXPECT_EQ(stats->UniqueVisitors, 5);
    EXPECT_EQ(stats->DistinctUris, 4);
    EXPECT_EQ(stats->BytesSent, 2020u);
    EXPECT_DOUBLE_EQ(*stats->ClientErrorShare, 2.0 / 24);
    EXPECT_DOUBLE_EQ(*stats->ServerErrorShare, 1.0 / 24);
    EXPECT_DOUBLE_EQ(*stats->CrawlerShare, 12.0 / 24);
    // Sorted: 7 7 50 (x20) 900 1000; nearest ranks 12, 23 and 24.
    ASSERT_TRUE(stats->TimeTaken.has_value());
    EXPECT_EQ(stats->TimeTaken->Median, 50u);
    EXPECT_EQ(stats->TimeTaken->P95, 900u);
    EXPECT_EQ(stats->TimeTaken->P99, 1000u);
    EXPECT_EQ(stats->TimeTaken->Max, 1000u);

    ASSERT_TRUE(stats->RequestsOverTime.has_value());
    const TRequestsOverTime& overTime = *stats->RequestsOverTime;
    EXPECT_EQ(overTime.Size, bsMinute);
    ASSERT_EQ(overTime.Buckets.size(), 10u); // 23:55 to 00:04
    using THits = std::array<std::int64_t, StatusClassCount>;
    const THits empty{};
    const THits expected[10] = {{10, 0, 0, 0, 0}, empty, empty, empty, {2, 0, 0, 0, 0},
                                {8, 0, 0, 0, 0},  empty, {0, 0, 2, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 1, 0}};
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "bucket " << i);
        EXPECT_EQ(overTime.Buckets[i].Start, overTime.Buckets[0].Start + static_cast<std::int64_t>(i) * 60);
        EXPECT_EQ(overTime.Buckets[i].Hits, expected[i]);
    }
    EXPECT_EQ(FormatLogTime(overTime.Buckets[0].Start), "2026-03-01 23:55:00");

    ASSERT_TRUE(stats->StatusCodes.has_value());
    ASSERT_EQ(stats->StatusCodes->size(), 4u);
    const std::pair<const char*, std::int64_t> codes[] = {{"200", 20}, {"301", 1}, {"404", 2}, {"500", 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*stats->StatusCodes)[i].Code, codes[i].first);
        EXPECT_EQ((*stats->StatusCodes)[i].Hits, codes[i].second);
        EXPECT_DOUBLE_EQ((*stats->StatusCodes)[i].Share, static_cast<double>(codes[i].second) / 24);
    }

    const double mean = 507.0 / 11;
    ExpectList(stats->Top[tlUris],
               {{"/z", 11, 1000, mean}, {"/a", 11, 1000, mean}, {"/missing", 1, 10, 1000.0}, {"/gone", 1, 10, 900.0}},
               24);
    ExpectList(stats->Top[tlClientIPs],
               {{"10.0.0.2", 10, 1000, {}}, {"10.0.0.1", 10, 1000, {}}, {"10.0.0.3", 2, 20, {}}, {"10.0.0.4", 2, 0, {}}},
               24);
    ExpectList(stats->Top[tlUserAgents], {{"Mozilla/5.0", 12, 1020, {}}, {"Baiduspider", 12, 1000, {}}}, 24);
    EXPECT_FALSE((*stats->Top[tlUserAgents])[0].Crawler);
    EXPECT_TRUE((*stats->Top[tlUserAgents])[1].Crawler);
    ExpectList(stats->Top[tlReferers],
               {{"http://x/", 10, {}, {}}, {"http://y/", 2, {}, {}}, {"http://w/", 1, {}, {}}, {"http://v/", 1, {}, {}}},
               24);
    ExpectList(stats->Top[tlNotFoundUris], {{"/missing", 1, {}, {}}, {"/gone", 1, {}, {}}}, 24);
    // /missing and /gone are slower but have fewer than ten hits.
    ExpectList(stats->Top[tlSlowestUris], {{"/z", 11, 1000, mean}, {"/a", 11, 1000, mean}}, 24);
}

// A request whose time-taken is "-" counts for its URI's hits but not for its mean, nor
// towards the ten timed hits the slowest list asks for.
TEST_F(LogStatisticsTest, RequestsWithoutTimeTakenCountAsHitsOnly)
{
    std::string log = "#Fields: date time cs-uri-stem time-taken\n";
    const auto add = [&](const char* Uri, const char* TimeTaken, int Times) {
        for (int i = 0; i < Times; ++i)
            log += std::string("2026-03-01 10:00:00 ") + Uri + ' ' + TimeTaken + '\n';
    };
    add("/p", "-", 1);
    add("/p", "100", 10);
    add("/q", "500", 9); // nine timed: too few for the slowest list
    add("/q", "-", 2);
    add("/r", "50", 10);
    ASSERT_TRUE(LoadBytes(Log, log));
    for (const std::int32_t threshold : {1, 1 << 30}) {
        SCOPED_TRACE(testing::Message() << "parallel from " << threshold);
        const auto stats = ComputeLogStatistics(Log, AllRows(), {}, threshold);
        ASSERT_TRUE(stats);
        ExpectList(stats->Top[tlUris], {{"/p", 11, {}, 100.0}, {"/q", 11, {}, 500.0}, {"/r", 10, {}, 50.0}}, 32);
        ExpectList(stats->Top[tlSlowestUris], {{"/p", 11, {}, 100.0}, {"/r", 10, {}, 50.0}}, 32);
        ASSERT_TRUE(stats->TimeTaken);
        EXPECT_EQ(stats->TimeTaken->Median, 100u); // rank 15 of 29 timed: 10 x 50, 10 x 100, 9 x 500
    }
}

// Of many values, a list keeps the ten with the most hits, ties in order of first appearance.
TEST_F(LogStatisticsTest, ATopListKeepsTheTenMostHitOfMany)
{
    // Referer i has i % 5 + 1 hits; round 0 names all 25 in order, so i is its first row.
    std::string log = "#Fields: cs(Referer)\n";
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 25; ++i)
            if (i % 5 + 1 > round)
                log += "http://r/" + std::to_string(i) + '\n';
    ASSERT_TRUE(LoadBytes(Log, log));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->Top[tlReferers]);
    std::vector<std::string> values;
    for (const TTopEntry& entry : *stats->Top[tlReferers])
        values.push_back(entry.Value + " " + std::to_string(entry.Hits));
    EXPECT_EQ(values, (std::vector<std::string>{"http://r/4 5", "http://r/9 5", "http://r/14 5", "http://r/19 5",
                                                "http://r/24 5", "http://r/3 4", "http://r/8 4", "http://r/13 4",
                                                "http://r/18 4", "http://r/23 4"}));
}

// Two threads, and the calling thread alone when no second one can be had, give the figures
// of one pass.
TEST_F(LogStatisticsTest, EveryWayOfCountingGivesTheFiguresOfOnePassAndShownRowsAreTheOnlyOnesCounted)
{
    ASSERT_TRUE(LoadBytes(Log, HandLog()));
    const TIntegerList all = AllRows();
    const auto onePass = ComputeLogStatistics(Log, all, {}, 1 << 30);
    const auto twoThreads = ComputeLogStatistics(Log, all, {}, 1);
    ASSERT_TRUE(onePass && twoThreads);
    EXPECT_EQ(StatisticsJson(*twoThreads), StatisticsJson(*onePass));
    {
        TThreadStartSwap noThreads(NoThreadToBeHad);
        const auto oneThread = ComputeLogStatistics(Log, all, {}, 1);
        ASSERT_TRUE(oneThread);
        EXPECT_EQ(StatisticsJson(*oneThread), StatisticsJson(*onePass));
    }

    // Rows 20-23 only: the crawler share matches the crawler flags of the filters.
    TIntegerList tail;
    for (std::int32_t i = 20; i < 24; ++i)
        tail.Add(i);
    const auto stats = ComputeLogStatistics(Log, tail, {}, 2);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Shown, 4);
    EXPECT_EQ(stats->Total, 24);
    const std::vector<std::uint8_t> flags = ComputeCrawlerFlags(Log, 1 << 30);
    EXPECT_DOUBLE_EQ(*stats->CrawlerShare, (flags[20] + flags[21] + flags[22] + flags[23]) / 4.0);
    EXPECT_DOUBLE_EQ(*stats->CrawlerShare, 0.5);
    EXPECT_EQ(stats->DistinctUris, 4);
    EXPECT_EQ((*stats->Top[tlUris])[0].Value, "/missing");
    EXPECT_TRUE(stats->Top[tlSlowestUris]->empty());
}

// The helper counts the referers: with enough distinct ones its tables must grow, and
// memory runs out there. The rows are enough for the two threads to wait for each other a
// few times, and the count must not hang when the helper leaves early.
TEST_F(LogStatisticsTest, MemoryRunningOutOnTheHelperReachesTheCaller)
{
    std::string log = "#Fields: date time cs-uri-stem cs(Referer)\n";
    for (int i = 0; i < 3 * TStatsAccumulator::LockstepRows; ++i)
        log += "2026-03-01 00:00:00 /" + std::to_string(i % 7) + " http://r/" + std::to_string(i) + "\n";
    ASSERT_TRUE(LoadBytes(Log, log));
    {
        TThreadStartSwap noMemory(HelperWithoutMemory);
        EXPECT_THROW(ComputeLogStatistics(Log, AllRows(), {}, 1), std::bad_alloc);
    }
    const auto twoThreads = ComputeLogStatistics(Log, AllRows(), {}, 1);
    const auto onePass = ComputeLogStatistics(Log, AllRows(), {}, 1 << 30);
    ASSERT_TRUE(twoThreads && onePass);
    EXPECT_EQ(twoThreads->Top[tlReferers]->size(), TopListLength);
    EXPECT_EQ(StatisticsJson(*twoThreads), StatisticsJson(*onePass));
}

TEST_F(LogStatisticsTest, AStopRequestGivesNothing)
{
    ASSERT_TRUE(LoadBytes(Log, HandLog()));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(ComputeLogStatistics(Log, AllRows(), stop.get_token()).has_value());
    EXPECT_FALSE(ComputeLogStatistics(Log, AllRows(), stop.get_token(), 1).has_value());
}

TEST_F(LogStatisticsTest, TheSpanChoosesTheBucket)
{
    struct TCase {
        const char* First;
        const char* Last;
        TBucketSize Size;
        std::size_t Bars;
    };
    const TCase cases[] = {
        {"2026-03-01 10:00:00", "2026-03-01 14:59:59", bsMinute, 300},
        {"2026-03-01 10:00:00", "2026-03-01 15:00:00", bsTenMinutes, 31},
        {"2026-03-01 00:00:00", "2026-03-03 01:59:59", bsTenMinutes, 300},
        {"2026-03-01 00:00:00", "2026-03-03 02:00:00", bsHour, 51},
        {"2026-03-01 00:00:00", "2026-03-13 11:59:59", bsHour, 300},
        {"2026-03-01 00:00:00", "2026-03-13 12:00:00", bsDay, 13},
        {"2026-01-01 00:00:00", "2026-10-27 23:59:59", bsDay, 300},
        {"2026-01-01 00:00:00", "2026-10-28 00:00:00", bsWeek, 44},
        {"2026-01-01 00:00:00", "2031-12-31 23:59:59", bsMonth, 72},
        {"2000-01-01 00:00:00", "2026-12-31 23:59:59", bsYear, 27},
        {"1700-01-01 00:00:00", "2026-03-01 00:00:00", bsTenYears, 33},
        // One wild date: a hundred years a bar, not 3.6 million days.
        {"0001-01-01 00:00:00", "9999-12-31 23:59:59", bsHundredYears, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " to " << c.Last);
        ASSERT_TRUE(LoadBytes(Log, std::string("#Fields: date time sc-status\n") + c.Last + " 200\n" + c.First +
                                       " 404\n"));
        const auto stats = ComputeLogStatistics(Log, AllRows());
        ASSERT_TRUE(stats && stats->RequestsOverTime);
        EXPECT_EQ(stats->RequestsOverTime->Size, c.Size);
        ASSERT_EQ(stats->RequestsOverTime->Buckets.size(), c.Bars);
        EXPECT_EQ(stats->RequestsOverTime->Buckets.front().Hits[scClientError], 1);
        EXPECT_EQ(stats->RequestsOverTime->Buckets.back().Hits[scSuccess], 1);
    }
}

// Bars start where their calendar unit does: weeks on Monday, months on the first, years
// on 1 January, and every bar where the one before it ends.
TEST_F(LogStatisticsTest, BarsOfWeeksMonthsAndYearsStartOnTheirCalendarDays)
{
    struct TCase {
        const char* First;
        const char* Last;
        std::vector<std::string> Starts; // of the first bars
    };
    const TCase cases[] = {
        {"2026-01-01 12:00:00", "2026-10-28 00:00:00", {"2025-12-29 00:00:00", "2026-01-05 00:00:00"}},
        {"2024-01-31 12:00:00", "2031-12-31 23:59:59",
         {"2024-01-01 00:00:00", "2024-02-01 00:00:00", "2024-03-01 00:00:00"}},
        {"1999-06-30 12:00:00", "2026-12-31 23:59:59", {"1999-01-01 00:00:00", "2000-01-01 00:00:00"}},
        {"1709-12-31 23:59:59", "2026-03-01 00:00:00", {"1700-01-01 00:00:00", "1710-01-01 00:00:00"}},
        {"0001-01-01 00:00:00", "9999-12-31 23:59:59", {"0000-01-01 00:00:00", "0100-01-01 00:00:00"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " to " << c.Last);
        ASSERT_TRUE(LoadBytes(Log, std::string("#Fields: date time\n") + c.First + "\n" + c.Last + "\n"));
        const auto stats = ComputeLogStatistics(Log, AllRows());
        ASSERT_TRUE(stats && stats->RequestsOverTime);
        const std::vector<TTimeBucket>& bars = stats->RequestsOverTime->Buckets;
        ASSERT_GE(bars.size(), c.Starts.size());
        for (std::size_t i = 0; i < c.Starts.size(); ++i)
            EXPECT_EQ(FormatLogTime(bars[i].Start), c.Starts[i]);
        const TBucketSize size = stats->RequestsOverTime->Size;
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_EQ(BucketOf(size, bars[i].Start), BucketOf(size, bars[0].Start) + static_cast<std::int64_t>(i));
        EXPECT_EQ(bars.front().Hits[scOther] + bars.back().Hits[scOther], 2);
    }
}

// Minutes before 1970 are negative: a bar holds them from its start on, whatever the year
// from 0000 on, and no record falls outside the bars.
TEST_F(LogStatisticsTest, TimesBefore1970AndFromYearZeroFallInTheirBars)
{
    struct TCase {
        std::string Log;
        std::vector<std::pair<std::string, std::int64_t>> Bars; // start and hits
    };
    std::ifstream fixture(PELORIN_TEST_DATA "/repro/stats-pre1970.log", std::ios::binary);
    const std::string pre1970{std::istreambuf_iterator<char>(fixture), {}};
    const TCase cases[] = {
        {pre1970, {{"1969-12-31 23:58:00", 1}, {"1969-12-31 23:59:00", 2}}},
        {"#Fields: date time\n1969-12-31 23:59:30\n", {{"1969-12-31 23:59:00", 1}}},
        {"#Fields: date time\n1969-12-31 23:59:59\n1970-01-01 00:00:00\n",
         {{"1969-12-31 23:59:00", 1}, {"1970-01-01 00:00:00", 1}}},
        {"#Fields: date time\n0000-01-01 00:01:59\n0000-01-01 00:00:00\n",
         {{"0000-01-01 00:00:00", 1}, {"0000-01-01 00:01:00", 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Log);
        ASSERT_TRUE(LoadBytes(Log, c.Log));
        for (const std::int32_t threshold : {1, 1 << 30}) {
            const auto stats = ComputeLogStatistics(Log, AllRows(), {}, threshold);
            ASSERT_TRUE(stats && stats->RequestsOverTime);
            std::vector<std::pair<std::string, std::int64_t>> bars;
            for (const TTimeBucket& bar : stats->RequestsOverTime->Buckets)
                bars.emplace_back(FormatLogTime(bar.Start), std::accumulate(bar.Hits.begin(), bar.Hits.end(), 0LL));
            EXPECT_EQ(bars, c.Bars);
        }
    }
}

// A date that does not exist, or a time past 23:59:59, is no time: the record adds to no
// span, no bar and (without a real date) no visitor, as if its columns were not logged.
TEST_F(LogStatisticsTest, ADayThatDoesNotExistIsNoTime)
{
    ASSERT_TRUE(LoadBytes(Log, "#Fields: date time c-ip\n"
                               "2016-02-29 10:00:00 10.0.0.1\n"
                               "2016-02-30 10:00:00 10.0.0.2\n"
                               "2016-02-29 24:00:00 10.0.0.3\n"));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->Span && stats->RequestsOverTime);
    EXPECT_EQ(FormatLogTime(stats->Span->Last), "2016-02-29 10:00:00");
    ASSERT_EQ(stats->RequestsOverTime->Buckets.size(), 1u);
    EXPECT_EQ(stats->RequestsOverTime->Buckets[0].Hits[scOther], 1);
    EXPECT_EQ(stats->UniqueVisitors, 2); // 10.0.0.1 and 10.0.0.3 on the 29th
    EXPECT_EQ(stats->RecordsOf(StatsKey::TimeSpan), 1);
    EXPECT_EQ(stats->RecordsOf(StatsKey::RequestsOverTime), 1);
    EXPECT_EQ(stats->RecordsOf(StatsKey::UniqueVisitors), 2);
}

// Values past 2^64 - 1 read as that, and sums stop there: the figures are lower bounds and
// say so, where they wrapped round to small numbers or read as 0.
TEST_F(LogStatisticsTest, HugeNumbersSaturateAndTheFiguresSayTheyAreLowerBounds)
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(LoadBytes(Log, "#Fields: cs-uri-stem c-ip sc-bytes time-taken\n"
                               "/a 10.0.0.1 9999999999999999999 5\n"
                               "/a 10.0.0.1 9999999999999999999 5\n"
                               "/b 10.0.0.2 123456789012345678901234 99999999999999999999\n"
                               "/c 10.0.0.3 100 7\n"));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->BytesSent && stats->TimeTaken);
    EXPECT_EQ(*stats->BytesSent, most);
    EXPECT_EQ(stats->TimeTaken->Max, most);
    EXPECT_EQ(stats->TimeTaken->Median, 5u);
    const std::vector<std::string_view> bounds = {StatsKey::BytesSent, StatsKey::TimeTaken,
                                                  StatsKey::TopLists[tlUris], StatsKey::TopLists[tlClientIPs]};
    EXPECT_EQ(stats->AtLeast, bounds);
    std::vector<std::tuple<std::string, std::optional<std::uint64_t>, bool>> uris;
    for (const TTopEntry& entry : *stats->Top[tlUris])
        uris.emplace_back(entry.Value, entry.BytesSent, entry.AtLeast);
    const std::vector<std::tuple<std::string, std::optional<std::uint64_t>, bool>> expected = {
        {"/a", most - 1, true}, {"/b", most - 1, true}, {"/c", 100u, false}};
    EXPECT_EQ(uris, expected);
    EXPECT_NE(StatisticsJson(*stats).find("\"at_least\": [\"bytes_sent\", \"time_taken_ms\""), std::string::npos);
}

// Header blocks that leave a column out, and values that are no number: each figure is
// taken over the records that logged a value for it, says over how many, and one that none
// of the shown records logged is empty, not 0.
TEST_F(LogStatisticsTest, FiguresSayOverHowManyRecordsTheyAreTaken)
{
    ASSERT_TRUE(LoadBytes(Log, "#Fields: date time cs-uri-stem c-ip sc-status sc-bytes\n"
                               "2026-03-01 10:00:00 /a 10.0.0.1 200 100\n"
                               "2026-03-01 10:00:01 /b 10.0.0.2 404 -\n"
                               "#Fields: date time cs-uri-stem c-ip sc-status\n"
                               "2026-03-01 10:00:02 /c 10.0.0.3 200\n"
                               "2026-03-01 10:00:03 /a 10.0.0.1 abc\n"));
    const auto all = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->BytesSent, 100u);
    EXPECT_EQ(all->RecordsOf(StatsKey::BytesSent), 1);
    EXPECT_EQ(all->RecordsOf(StatsKey::StatusCodes), 3);
    EXPECT_EQ(all->RecordsOf(StatsKey::TimeSpan), 4);
    EXPECT_DOUBLE_EQ(*all->ClientErrorShare, 1.0 / 3);
    ExpectList(all->Top[tlUris], {{"/a", 2, 100u, {}}, {"/b", 1, {}, {}}, {"/c", 1, {}, {}}}, 4);
    ExpectList(all->Top[tlClientIPs], {{"10.0.0.1", 2, 100u, {}}, {"10.0.0.2", 1, {}, {}}, {"10.0.0.3", 1, {}, {}}}, 4);

    TIntegerList unsized;
    unsized.Add(1);
    unsized.Add(2);
    const auto some = ComputeLogStatistics(Log, unsized);
    ASSERT_TRUE(some);
    EXPECT_FALSE(some->BytesSent);
    EXPECT_EQ(some->RecordsOf(StatsKey::BytesSent), 0);
    const std::string json = StatisticsJson(*some);
    EXPECT_NE(json.find("\"bytes_sent\": null"), std::string::npos);
    EXPECT_NE(json.find("\"records_per_figure\": {\"time_span\": 2, \"unique_visitors\": 2, \"distinct_uris\": 2, "
                        "\"bytes_sent\": 0,"),
              std::string::npos);
}

// A tie is broken by the value's first record in the log, whatever order the rows are shown in.
TEST_F(LogStatisticsTest, TiesGoByFirstAppearanceInTheLogWhateverTheOrderOfTheRows)
{
    ASSERT_TRUE(LoadBytes(Log, "#Fields: cs-uri-stem c-ip cs(Referer)\n"
                               "/x 10.0.0.9 http://r/x\n"
                               "/y 10.0.0.1 http://r/y\n"
                               "/y 10.0.0.1 http://r/y\n"
                               "/x 10.0.0.9 http://r/x\n"));
    TIntegerList sorted; // as a sort by URI, descending, lists them
    for (const std::int32_t record : {2, 1, 3, 0})
        sorted.Add(record);
    for (const std::int32_t threshold : {1, 1 << 30}) {
        const auto stats = ComputeLogStatistics(Log, sorted, {}, threshold);
        ASSERT_TRUE(stats);
        ExpectList(stats->Top[tlUris], {{"/x", 2, {}, {}}, {"/y", 2, {}, {}}}, 4);
        ExpectList(stats->Top[tlClientIPs], {{"10.0.0.9", 2, {}, {}}, {"10.0.0.1", 2, {}, {}}}, 4);
        ExpectList(stats->Top[tlReferers], {{"http://r/x", 2, {}, {}}, {"http://r/y", 2, {}, {}}}, 4);
    }
}

// A status code is counted as it is logged, so that a click on it finds its records: the
// search compares the text ("0200" finds only "0200"). Its class is that of its number.
TEST_F(LogStatisticsTest, StatusCodesAreCountedAsLoggedAndClassedByTheirNumber)
{
    ASSERT_TRUE(LoadBytes(Log, "#Fields: cs-uri-stem sc-status\n"
                               "/a 200\n/a 0200\n/b 0200\n/n1 404\n/n2 0404\n/n2 0404\n/c 500\n/d 20\n/e -\n"));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->StatusCodes);
    std::vector<std::tuple<std::string, int, std::int64_t>> codes;
    for (const TStatusCount& code : *stats->StatusCodes)
        codes.emplace_back(code.Code, code.Class, code.Hits);
    const std::vector<std::tuple<std::string, int, std::int64_t>> expected = {
        {"20", scOther, 1},      {"200", scSuccess, 1},     {"0200", scSuccess, 2},
        {"404", scClientError, 1}, {"0404", scClientError, 2}, {"500", scServerError, 1}};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(stats->RecordsOf(StatsKey::StatusCodes), 8); // "-" is no code
    EXPECT_DOUBLE_EQ(*stats->ClientErrorShare, 3.0 / 8);
    EXPECT_EQ(stats->NotFound, 3);
    ExpectList(stats->Top[tlNotFoundUris], {{"/n2", 2, {}, {}}, {"/n1", 1, {}, {}}}, 8);

    for (const TStatusCount& code : *stats->StatusCodes) {
        if (code.Class == scOther)
            continue; // no status to the search: it looks for the text anywhere
        SCOPED_TRACE(code.Code);
        TIntegerList found;
        TFilterEngine().Run(Log, {false, false, false, code.Code}, found);
        EXPECT_EQ(found.Count(), code.Hits);
    }
}

// Time-taken values of 65,536 ms and more cost memory per distinct value, not per record.
TEST_F(LogStatisticsTest, LargeTimesTakenAreKeptPerDistinctValue)
{
    std::string log = "#Fields: time-taken\n";
    for (int i = 0; i < 1000; ++i)
        log += i % 4 == 0 ? "100000\n" : "70000\n";
    ASSERT_TRUE(LoadBytes(Log, log));
    TStatsAccumulator counts(Log);
    ASSERT_TRUE(counts.AddRows(AllRows(), 0, Log.Count(), {}));
    EXPECT_EQ(counts.LargeTimes.size(), 2u);
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->TimeTaken);
    EXPECT_EQ(stats->TimeTaken->Median, 70000u);
    EXPECT_EQ(stats->TimeTaken->P95, 100000u);
    EXPECT_EQ(stats->TimeTaken->Max, 100000u);
}

// A store of a UTF-8 and a GB18030 file: each value is decoded by its own file's encoding.
TEST_F(LogStatisticsTest, EachValueKeepsTheEncodingOfItsFile)
{
    const std::string folder = PELORIN_TEST_DATA "/repro/mixed-encodings/";
    ASSERT_TRUE(Log.LoadFromFiles(std::vector<std::string>{folder + "a-utf8.log", folder + "b-gb18030.log"}));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats && stats->Top[tlUris]);
    std::vector<std::string> uris;
    for (const TTopEntry& entry : *stats->Top[tlUris])
        uris.push_back(LogTextToUtf8(entry.Value, entry.Encoding));
    EXPECT_EQ(uris, (std::vector<std::string>{"/茅.html", "/a.html", "/新.html"}));
    EXPECT_NE(StatisticsJson(*stats).find("\"value\": \"/茅.html\""), std::string::npos);
}

TEST_F(LogStatisticsTest, FiguresOfColumnsNotLoggedAreLeftOutAndNamed)
{
    ASSERT_TRUE(LoadBytes(Log, "#Fields: date time cs-uri-stem c-ip sc-status\n"
                               "2026-03-01 10:00:00 /a 10.0.0.1 200\n"
                               "2026-03-01 10:00:01 /a 10.0.0.1 404\n"
                               "2026-03-02 10:00:00 /b 10.0.0.1 200\n"));
    const auto stats = ComputeLogStatistics(Log, AllRows());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->UniqueVisitors, 2); // the address per day, no user agent to tell apart
    EXPECT_EQ(stats->DistinctUris, 2);
    EXPECT_FALSE(stats->BytesSent);
    EXPECT_FALSE(stats->CrawlerShare);
    EXPECT_FALSE(stats->TimeTaken);
    EXPECT_FALSE(stats->Top[tlUserAgents]);
    EXPECT_FALSE(stats->Top[tlReferers]);
    EXPECT_FALSE(stats->Top[tlSlowestUris]);
    ASSERT_TRUE(stats->Top[tlUris]);
    EXPECT_FALSE((*stats->Top[tlUris])[0].BytesSent);
    EXPECT_FALSE((*stats->Top[tlUris])[0].MeanTimeTaken);
    ExpectList(stats->Top[tlNotFoundUris], {{"/a", 1, {}, {}}}, 3);

    std::vector<std::pair<std::string, std::string>> leftOut;
    for (const TLeftOutFigure& left : stats->LeftOut)
        leftOut.emplace_back(left.Figure, left.Columns);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"bytes_sent", "sc-bytes"},      {"crawler_share", "cs(user-agent)"}, {"time_taken_ms", "time-taken"},
        {"top_user_agents", "cs(user-agent)"}, {"top_referers", "cs(referer)"}, {"slowest_uris", "time-taken"},
    };
    EXPECT_EQ(leftOut, expected);
}

} // namespace
