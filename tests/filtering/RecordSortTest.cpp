// SPDX-License-Identifier: MIT
#include "filtering/RecordSort.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::int32_t> ItemsOf(const TIntegerList& List)
{
    return std::vector<std::int32_t>(List.Data(), List.Data() + List.Count());
}

TIntegerList AllOf(const TWebLog& Log)
{
    TIntegerList list;
    for (std::int32_t i = 0; i < Log.Count(); ++i)
        list.Add(i);
    return list;
}

// Sorts the whole log on one thread and on two; both must agree.
std::vector<std::int32_t> Sorted(const TWebLog& Log, int Column, bool Descending, TIntegerList List)
{
    TIntegerList parallelList = List;
    TRecordSort sequential;
    sequential.SetParallelThreshold(1 << 30);
    EXPECT_TRUE(sequential.Run(Log, Column, Descending, List));
    TRecordSort parallel;
    parallel.SetParallelThreshold(1);
    EXPECT_TRUE(parallel.Run(Log, Column, Descending, parallelList));
    EXPECT_EQ(ItemsOf(parallelList), ItemsOf(List));
    return ItemsOf(List);
}

// One log of the date, the time and one more field per line: the values are the lines.
std::string LogOf(std::string_view Field, const std::vector<std::string>& Values)
{
    std::string text = "#Fields: date time " + std::string(Field) + "\n";
    for (const std::string& value : Values)
        text += "2026-03-01 10:00:00 " + value + "\n";
    return text;
}

TEST(RecordSortTest, OrdersOfEveryKindOfColumn)
{
    struct TCase {
        const char* Name;
        std::string_view Field;
        int Column;
        std::vector<std::string> Values;
        bool Descending;
        std::vector<std::int32_t> Order;
    };
    const std::vector<TCase> cases = {
        {"status as numbers, dash and text first", "sc-status", colStatus,
         {"404", "200", "-", "1000", "abc", "200", "99", "-"}, false, {2, 7, 4, 6, 1, 5, 0, 3}},
        {"status descending keeps ties in file order", "sc-status", colStatus,
         {"404", "200", "-", "1000", "abc", "200", "99", "-"}, true, {3, 0, 1, 5, 6, 4, 2, 7}},
        {"leading zeros are the same number", "time-taken", colTimeTaken,
         {"010", "9", "10", "0", "00"}, false, {3, 4, 1, 0, 2}},
        {"numbers beyond 64 bits", "sc-bytes", colBytesSent,
         {"123456789012345678901", "99999999999999999999", "5", "123456789012345678900"}, false,
         {2, 1, 3, 0}},
        {"byte counts with a sign or a point are text", "cs-bytes", colBytesReceived,
         {"12", "+5", "1.5", "-", "3"}, false, {1, 3, 2, 4, 0}},
        {"text folds ASCII letters only", "cs-uri-stem", colUriStem,
         {"/b", "/A", "/a", "/B", "/_", "/中", "-", "/ab"}, false, {6, 1, 2, 7, 0, 3, 4, 5}},
        {"long texts with a common prefix", "cs(User-Agent)", colUserAgent,
         {"Mozilla/5.0+(Windows)", "Mozilla/5.0+(Mac)", "mozilla/5.0+(mac)", "Mozilla/5.0", "Mozilla/5.0+"}, false,
         {3, 4, 1, 2, 0}},
        {"text descending keeps ties in file order", "cs-method", colMethod,
         {"get", "POST", "GET", "-", "Get"}, true, {1, 0, 2, 4, 3}},
        {"texts that end at and around seven bytes", "cs-uri-stem", colUriStem,
         {"/abcdef", "/ABCDEFG", "/abcdefg", "/abcdefgh", std::string("/abcdefg\0", 9), "/abcdefh", "/abcdeF"}, false,
         {0, 6, 1, 2, 4, 3, 5}},
        {"the same descending", "cs-uri-stem", colUriStem,
         {"/abcdef", "/ABCDEFG", "/abcdefg", "/abcdefgh", std::string("/abcdefg\0", 9), "/abcdefh", "/abcdeF"}, true,
         {5, 3, 4, 1, 2, 0, 6}},
        {"long non-numbers in a number column", "cs-bytes", colBytesReceived,
         {"abcdef", "abcdefg", "ABCDEF", "abcdeg", "-", "7", "abcdefgh"}, false, {4, 0, 2, 1, 6, 3, 5}},
        {"a zero byte is not the end of a short text", "cs-host", colHost,
         {std::string("a\0", 2), "a", std::string("a\0", 2), "a"}, false, {1, 3, 0, 2}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, LogOf(test.Field, test.Values)));
        ASSERT_EQ(log.Count(), static_cast<std::int32_t>(test.Values.size()));
        EXPECT_EQ(Sorted(log, test.Column, test.Descending, AllOf(log)), test.Order);
    }
}

TEST(RecordSortTest, DateThenTimeIsOneTimeline)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time cs-uri-stem\n"
                               "2026-03-02 00:00:01 /a\n"
                               "2026-03-01 23:59:59 /b\n"
                               "2026-03-02 00:00:00 /c\n"
                               "- - /d\n"
                               "2026-03-01 23:59:59 /e\n"
                               "2026-03-02 - /f\n"
                               "2025-12-31 12:00:00 /g\n"
                               "03/01/2026 10:00:00 /h\n"));
    for (const int column : {colDate, colTime}) {
        EXPECT_EQ(Sorted(log, column, false, AllOf(log)), (std::vector<std::int32_t>{3, 7, 6, 1, 4, 5, 2, 0}));
        EXPECT_EQ(Sorted(log, column, true, AllOf(log)), (std::vector<std::int32_t>{0, 2, 5, 1, 4, 6, 7, 3}));
    }
}

TEST(RecordSortTest, SortsOnlyTheShownIndicesAndReturnsToFileOrder)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, LogOf("sc-status", {"500", "200", "404", "200", "301"})));
    TIntegerList shown;
    for (const std::int32_t index : {0, 2, 3, 4})
        shown.Add(index);
    TRecordSort sort;
    ASSERT_TRUE(sort.Run(log, colStatus, true, shown));
    EXPECT_EQ(ItemsOf(shown), (std::vector<std::int32_t>{0, 2, 4, 3}));
    ASSERT_TRUE(sort.Run(log, -1, false, shown));
    EXPECT_EQ(ItemsOf(shown), (std::vector<std::int32_t>{0, 2, 3, 4}));
}

// Thousands of records with few distinct values: the two-thread sort must give exactly the
// stable sort by the full comparison, in both directions, for every column.
TEST(RecordSortTest, AgreesWithAStableSortOnManyTies)
{
    constexpr int lineCount = 12000;
    std::mt19937 random(7);
    const char* const texts[] = {"-", "GET", "get", "Mozilla/5.0+(Windows+NT+10.0)", "mozilla/5.0+(windows+nt+10.0)",
                                 "Mozilla/5.0+(Windows+NT+6.1)", "200", "0200", "1000000", "abc", "2026-03-01"};
    std::string text = "#Fields: date time cs-method cs-uri-stem sc-status cs(User-Agent) sc-bytes time-taken\n";
    for (int line = 0; line < lineCount; ++line) {
        // Some texts share a long prefix and come in more kinds than a run ranks at once.
        const auto pick = [&] {
            if (random() % 4 == 0)
                return "/news/2026/03/articles/" + std::to_string(random() % 300) + (random() % 2 ? ".html" : ".HTML");
            return std::string(texts[random() % std::size(texts)]);
        };
        // User agents nearly all begin alike: a few kinds in the first half, many in the second.
        const auto agent = [&] {
            if (random() % 10 == 0)
                return pick();
            const std::string version = std::to_string(random() % (line < lineCount / 2 ? 5 : 200));
            return std::string(random() % 8 ? "Mozilla" : "MOZILLA") + "/5.0+(Windows+NT+10.0;+Win64;+x64)+Chrome/" +
                   version;
        };
        text += (random() % 9 ? "2026-03-0" + std::to_string(1 + random() % 3) : pick()) + " " +
                (random() % 7 ? "1" + std::to_string(random() % 3) + ":00:0" + std::to_string(random() % 3) : pick()) +
                " " + pick() + " " + pick() + " " + pick() + " " + agent() + " " + pick() + " " + pick() + "\n";
    }
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, text));
    ASSERT_EQ(log.Count(), lineCount);
    for (int column = 0; column < FieldCount; ++column) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(column) + (descending ? " descending" : " ascending"));
            std::vector<std::int32_t> expected(lineCount);
            std::iota(expected.begin(), expected.end(), 0);
            // A stable sort by the full comparison (std::stable_sort's buffer trips AddressSanitizer's
            // new/free check with GCC 12's library, so ties are ordered by index explicitly).
            std::sort(expected.begin(), expected.end(), [&](std::int32_t A, std::int32_t B) {
                const int order = CompareRecords(*log.GetRecord(A), *log.GetRecord(B), column);
                if (order != 0)
                    return descending ? order > 0 : order < 0;
                return A < B;
            });
            EXPECT_EQ(Sorted(log, column, descending, AllOf(log)), expected);
        }
    }
}

TEST(RecordSortTest, ProgressRisesAndStopLeavesTheListAlone)
{
    std::vector<std::string> values;
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::to_string((i * 7919) % 1000));
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, LogOf("time-taken", values)));
    TIntegerList list = AllOf(log);

    std::vector<int> reported;
    TRecordSort sort;
    ASSERT_TRUE(sort.Run(log, colTimeTaken, false, list, [&](int Value) { reported.push_back(Value); }));
    std::vector<int> expected(19);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(reported, expected);

    TIntegerList untouched = AllOf(log);
    std::stop_source stop;
    EXPECT_FALSE(sort.Run(log, colTimeTaken, false, untouched, [&](int Value) {
        if (Value == 2)
            stop.request_stop();
    }, stop.get_token()));
    EXPECT_EQ(ItemsOf(untouched), ItemsOf(AllOf(log)));
}

TEST(RecordSortTest, AnIndexOutsideTheLogIsAnError)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, LogOf("sc-status", {"200"})));
    TIntegerList list;
    list.Add(0);
    list.Add(5);
    TRecordSort sort;
    EXPECT_THROW(sort.Run(log, colStatus, false, list), EListError);
}

} // namespace
