// SPDX-License-Identifier: MIT
#include "filtering/CrawlerFlags.h"
#include "filtering/FilterEngine.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>

namespace {

// Checks which record indices TFilterEngine::Run leaves in its list for given settings, as well as
// its progress reports and its behaviour after a callback throws. Logs are built from literal
// bytes or read from data files, and the expected results are record numbers counted from 0 in
// load order. Tests that look only at the result go through Shown, which runs a sequential and a
// parallel engine and compares them; tests that need a callback, a reused engine or a filled list
// call Run themselves. The second fixture loads two files of different encodings into one store,
// so its record numbers run on across both files.
std::vector<std::int32_t> ItemsOf(const TIntegerList& List)
{
    // A vector compares with == and is printed element by element when an expectation fails. An
    // empty list gives an empty range.
    return std::vector<std::int32_t>(List.Data(), List.Data() + List.Count());
}

// Shown keeps no state between calls: it makes fresh engines and lists, so one case cannot
// influence the next.
class FilterEngineTest : public testing::Test {
protected:

    // Runs the engine on Log sequentially and on two threads; both must agree.
    std::vector<std::int32_t> Shown(const TWebLog& Log, const TFilterSettings& Settings)
    {
        TFilterEngine sequential;
        TIntegerList sequentialList;
        sequential.Run(Log, Settings, sequentialList);
        TFilterEngine parallel;
        // The threshold of 1 makes even logs of a few records take the parallel path; without it
        // these small fixtures would not exercise two threads.
        parallel.SetParallelThreshold(1);
        TIntegerList parallelList;
        parallel.Run(Log, Settings, parallelList);
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns a vector. After a mismatch the sequential result still goes back
        // to the caller's own comparison.
        EXPECT_EQ(ItemsOf(parallelList), ItemsOf(sequentialList));
        return ItemsOf(sequentialList);
    }
};

// The expected lists below depend on the order of these lines: the first record is 0, the last 6.
// Records 1 (.PNG) and 4 (.js) are the resources, 2 and 4 the crawlers, so record 4 is the one
// that both filters touch. Inserting a line shifts the expected numbers after it.
constexpr std::string_view Fixture =
    "#Fields: date time cs-method cs-uri-stem cs-uri-query c-ip sc-status cs(User-Agent) cs(Cookie) cs-host "
    "cs(Referer)\n"
    "2026-03-01 10:00:00 GET /index.html - 10.0.0.1 200 Mozilla/5.0+(Windows) - www.a.cn -\n"
    "2026-03-01 10:00:01 get /logo.PNG - 10.0.0.1 304 Mozilla/5.0+(Windows) - www.a.cn http://www.a.cn/index.html\n"
    "2026-03-01 10:00:02 GET /robots.txt - 66.249.71.1 404 Mozilla/5.0+(compatible;+Googlebot/2.1) - www.a.cn -\n"
    "2026-03-02 11:00:00 POST /login.aspx user=zhang 10.0.0.22 500 Mozilla/5.0+(Mac) sid=1 www.a.cn -\n"
    "2026-03-02 11:00:01 GET /app.js - 123.125.71.9 200 Baiduspider+(+http://www.baidu.com) - www.a.cn -\n"
    "2026-03-02 11:00:02 HEAD /新闻/国际.html - 10.0.0.1 200 - - www.a.cn -\n"
    "2026-03-02 11:00:03 GeT /新闻/图片.html - 10.0.0.1 200 Opera - www.a.cn -\n";

TEST_F(FilterEngineTest, QuickFiltersAndSearchKinds)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, Fixture));
    struct TCase {
        const char* Name;
        TFilterSettings Settings;
        std::vector<std::int32_t> Shown;
    };
    // The settings are filled by position: hide resources, only crawlers, no crawlers, search
    // text. Filters combine as AND, so both crawler boxes together show nothing. Free text runs
    // over columns joined by '|': "html||mozilla" finds record 0, whose query is a dash and counts
    // as empty here, while "|-|www" finds the dash of a cookie, which stays. Record 3 misses "||"
    // and "|-|www" because it has a real query and a real cookie.
    const TCase cases[] = {
        {"nothing", {}, {0, 1, 2, 3, 4, 5, 6}},
        {"hide resources", {true, false, false, ""}, {0, 2, 3, 5, 6}},
        {"only crawlers", {false, true, false, ""}, {2, 4}},
        {"no crawlers", {false, false, true, ""}, {0, 1, 3, 5, 6}},
        {"crawlers without resources", {true, true, false, ""}, {2}},
        {"both crawler boxes", {false, true, true, ""}, {}},
        {"status", {false, false, false, "404"}, {2}},
        {"status with a zero", {false, false, false, "0404"}, {}},
        {"status with a sign", {false, false, false, "+404"}, {}},
        {"status and crawlers", {false, false, true, " 200 "}, {0, 5, 6}},
        {"method in any case", {false, false, false, "get"}, {0, 1, 2, 4, 6}},
        {"method post", {false, false, false, "POST"}, {3}},
        {"date", {false, false, false, "2026-03-02"}, {3, 4, 5, 6}},
        {"time", {false, false, false, "10:00:01"}, {1}},
        {"address of nine characters", {false, false, false, "10.0.0.22"}, {3}},
        {"address of eight characters", {false, false, false, "10.0.0.1"}, {0, 1, 5, 6}},
        {"addresses are not free text", {false, false, false, "10.0.0"}, {}},
        {"free text ignores case", {false, false, false, "mozilla"}, {0, 1, 2, 3}},
        {"free text in the query", {false, false, false, "USER=Zhang"}, {3}},
        {"free text with a blank inside", {false, false, false, "  (compatible;+googlebot "}, {2}},
        {"separator alone", {false, false, false, "|"}, {0, 1, 2, 3, 4, 5, 6}},
        {"separator first", {false, false, false, "|/新"}, {5, 6}},
        {"separator last", {false, false, false, "index.html|"}, {0, 1}},
        {"across columns", {false, false, false, "html||mozilla"}, {0}},
        {"a dash column", {false, false, false, "|-|www"}, {0, 1, 2, 4, 5, 6}},
        {"across empty columns", {false, false, false, "||"}, {0, 1, 2, 4, 5, 6}},
        // 国 is E5 9B BD, 图 is E5 9B BE: the fold table pairs BD with BE, the keyword test does not.
        {"chinese in utf-8", {false, false, false, "国"}, {5}},
        {"chinese and resources", {true, false, false, "图"}, {6}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Shown(log, c.Settings), c.Shown);
    }
}

TEST_F(FilterEngineTest, ChineseKeywordInAGb18030Log)
{
    // This log has a single encoding and the keywords are given in its own bytes. D6 D0 is not
    // valid UTF-8, unlike the typed keyword in the mixed-encoding tests.
    TWebLog log;
    // 中 is D6 D0; F6 D0 is another character that the fold table would take for it.
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs-uri-stem cs(Referer)\n"
                               "/\xD6\xD0.html -\n"
                               "/\xF6\xD0.html -\n"
                               "/a.html http://b.cn/\xD6\xD0\n"));
    ASSERT_EQ(log.Encoding(), TTextEncoding::Gb18030);
    EXPECT_EQ(Shown(log, {false, false, false, "\xD6\xD0"}), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(Shown(log, {false, false, false, "\xF6\xD0"}), (std::vector<std::int32_t>{1}));
}

// Characters whose trail bytes are ASCII letters (長 E9 4C, 閘 E9 6C, 說 D5 66) are matched
// whole; letters of their own still ignore case.
TEST_F(FilterEngineTest, Gb18030FreeTextMatchesCharacters)
{
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(std::string(PELORIN_TEST_DATA) + "/repro/gb18030-trail-letters.log"));
    ASSERT_EQ(log.Encoding(), TTextEncoding::Gb18030);
    // 長 and 閘 differ only in 4C against 6C, the bytes of 'L' and 'l', so a comparison that folds
    // single bytes would show both records for either keyword. 誇 (D5 46) against 說 (D5 66) is the
    // same trap with 'F' and 'f', and 誇 is not in the log, so it must find nothing.
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"\xE9\x4C", {0}},     // 長
        {"\xE9\x6C", {1}},     // 閘
        {"\xD5\x66", {2}},     // 說
        {"\xD5\x46", {}},      // 誇
        {"f", {}},              // the trail byte of 說
        {"l.htm", {}},          // the trail bytes of 長 and 閘
        {".HTM", {0, 1, 2}},
        {"|/\xE9\x6C.HtM|", {1}},
        {"L.htm|", {}},
    };
    for (const auto& [keyword, shown] : cases) {
        // PrintToString escapes the bytes that are not printable text, so a failing GB18030
        // keyword stays readable in the trace.
        SCOPED_TRACE(testing::PrintToString(keyword));
        EXPECT_EQ(Shown(log, {false, false, false, keyword}), shown);
    }
}

TEST_F(FilterEngineTest, StatusDateOrTimeOfAnUndeclaredColumnShowsEverything)
{
    TWebLog log;
    // Each searched text does occur in one record, so falling back to free text would show that
    // record alone instead of all three.
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs-uri-stem cs(Referer)\n/404 -\n/a.css 2026-03-01\n/b 10:00:00\n"));
    for (const char* text : {"404", "2026-03-01", "10:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Shown(log, {false, false, false, text}), (std::vector<std::int32_t>{0, 1, 2}));
        // The other filters still apply: /a.css, record 1, is hidden as a resource although the
        // search itself excludes nothing.
        EXPECT_EQ(Shown(log, {true, false, false, text}), (std::vector<std::int32_t>{0, 2}));
    }
}

TEST_F(FilterEngineTest, EmptyStoreEndsTheRunAtOnce)
{
    TWebLog log;
    TIntegerList indices;
    // The stale entry shows that Run empties the list even when there is nothing to walk.
    indices.Add(7);
    int calls = 0;
    // With records present, "404" would be taken as a status search; the kind skNone shows that
    // Run returned before classifying it.
    const TSmartSearch search = TFilterEngine().Run(log, {false, false, false, "404"}, indices,
                                                    [&](int) { ++calls; });
    EXPECT_EQ(search.Kind, skNone);
    EXPECT_EQ(search.Keyword, ""); // the search text was not looked at
    EXPECT_EQ(indices.Count(), 0);
    EXPECT_EQ(calls, 0);
}

// A log of Count records, every one shown.
std::string LogOfRecords(int Count)
{
    std::string text = "#Fields: date\n";
    for (int i = 0; i < Count; ++i)
        text += "d" + std::to_string(i) + "\n";
    return text;
}

TEST_F(FilterEngineTest, ProgressValuesRiseAtMost19Times)
{
    struct TCase {
        int Records;
        std::vector<int> Values;
    };
    // The values fit index * 20 / records in whole numbers, with 0 and repeats left out. Three
    // records give 0, 6, 13, so 6 and 13 are reported; one record gives only 0, so nothing is.
    // With 39 records the steps are about half a unit, yet no value from 1 to 19 is skipped.
    const TCase cases[] = {
        {1, {}},
        {3, {6, 13}},
        {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {39, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const TCase& c : cases) {
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, LogOfRecords(c.Records)));
        // The first threshold lies far above these record counts and keeps the walk sequential; 1
        // splits it. Both must report the same values in the same order.
        for (const std::int32_t threshold : {1 << 30, 1}) {
            SCOPED_TRACE(testing::Message() << c.Records << " records, threshold " << threshold);
            TFilterEngine engine;
            engine.SetParallelThreshold(threshold);
            TIntegerList indices;
            std::vector<int> values;
            // Each report comes after the walk passed its record: the list holds it by then
            // when the calling thread walks that part.
            engine.Run(log, {}, indices, [&](int Value) { values.push_back(Value); });
            EXPECT_EQ(values, c.Values);
            EXPECT_EQ(indices.Count(), c.Records);
        }
    }
}

TEST_F(FilterEngineTest, ParallelWalkMatchesTheSequentialOneOnALargerLog)
{
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(std::string(PELORIN_TEST_DATA) + "/../../samples/sample.log"));
    for (const TFilterSettings& settings : {TFilterSettings{true, false, false, ""},
                                            TFilterSettings{false, true, false, ""},
                                            TFilterSettings{false, false, true, "mozilla"},
                                            TFilterSettings{false, false, false, "404"},
                                            TFilterSettings{true, false, false, "|/"}}) {
        SCOPED_TRACE(settings.SearchText);
        const std::vector<std::int32_t> shown = Shown(log, settings); // compares both walks
        // Two empty lists would agree trivially, so each setting must show something in the
        // sample.
        EXPECT_FALSE(shown.empty());
        // Rising order proves that the parts walked by the two threads are joined in record order.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    }
}

TEST_F(FilterEngineTest, AnErrorInAProgressReportLeavesTheRunCleanly)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, LogOfRecords(200)));
    // With 200 records, value 5 belongs to record 50 and value 15 to record 150, one on each side
    // of the middle.
    for (const int failAt : {5, 15}) { // in the first half, and in the worker's half
        TFilterEngine engine;
        engine.SetParallelThreshold(1);
        TIntegerList indices;
        // The exception has to arrive at the caller in both cases. A std::thread destroyed while
        // still joinable would end the whole test program instead.
        EXPECT_THROW(engine.Run(log, {}, indices,
                                [&](int Value) {
                                    if (Value == failAt)
                                        throw std::runtime_error("stop");
                                }),
                     std::runtime_error);
        // The engine is usable again at once.
        engine.Run(log, {}, indices);
        // Exactly 200 means that nothing from the interrupted run was left in the list.
        EXPECT_EQ(indices.Count(), 200);
    }
}

// Thousands of distinct user agents, each asked about more than once.
TEST_F(FilterEngineTest, CrawlerFlagsOfManyDistinctUserAgents)
{
    std::string text = "#Fields: cs(User-Agent)\n";
    std::vector<std::int32_t> crawlers;
    for (std::int32_t i = 0; i < 6000; ++i) {
        // 7919 shares no factor with 3000, so 3000 consecutive values of i give each agent number
        // once, in scattered order. The 6000 records thus hold each agent twice, 3000 records
        // apart. The largest product, 5999 * 7919, is about 47.5 million and fits an int.
        const int agent = (i * 7919) % 3000;
        text += (agent % 7 == 0 ? "Mozilla/5.0+(compatible;+Googlebot/" : "Mozilla/5.0+(Windows+NT+") +
                std::to_string(agent) + ")\n";
        if (agent % 7 == 0)
            crawlers.push_back(i);
    }
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, text));
    EXPECT_EQ(Shown(log, {false, true, false, ""}), crawlers);
}

// User agents of one length that agree at the start, the end, a third and two thirds of the
// way, and differ elsewhere: what a crawler sends to make a sampling hash collide.
std::string CollidingUserAgent(int Number, bool Crawler)
{
    std::string agent(920, 'a');
    // Adding 10000000 keeps the number at eight digits, so replacing eight characters leaves the
    // length at 920.
    const std::string digits = std::to_string(10000000 + Number);
    agent.replace(100, digits.size(), digits);
    // "Googlebot" replaces nine characters for nine. Positions 100 and 400 both stay clear of the
    // ends and of the places near 306 and 613, a third and two thirds of the way.
    if (Crawler)
        agent.replace(400, 9, "Googlebot");
    return agent;
}

TEST_F(FilterEngineTest, UserAgentsThatDifferAnywhereHashApartAndGetTheirOwnFlags)
{
    std::set<std::uint64_t> hashes;
    for (int i = 0; i < 1000; ++i)
        hashes.insert(UserAgentHash(CollidingUserAgent(i, i % 3 == 0)));
    // For a 64-bit hash that spreads well, a chance collision among 1000 values is negligible, so
    // a smaller set means that the hash passes over the differing bytes.
    EXPECT_EQ(hashes.size(), 1000u);

    std::string text = "#Fields: cs(User-Agent)\n";
    std::vector<std::int32_t> crawlers;
    for (std::int32_t i = 0; i < 3000; ++i) {
        // The 3000 records repeat 1500 agents. As 1500 is divisible by 3, the crawlers are records
        // 0, 3, 6 and so on, in both rounds.
        text += CollidingUserAgent(i % 1500, i % 1500 % 3 == 0) + "\n";
        if (i % 1500 % 3 == 0)
            crawlers.push_back(i);
    }
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, text));
    EXPECT_EQ(Shown(log, {false, true, false, ""}), crawlers);
}

TEST_F(FilterEngineTest, CrawlerFlagsFollowTheLoadedLog)
{
    TWebLog log;
    TFilterEngine engine;
    TIntegerList indices;
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs(User-Agent)\nGooglebot\nOpera\n"));
    engine.Run(log, {false, true, false, ""}, indices);
    EXPECT_EQ(ItemsOf(indices), (std::vector<std::int32_t>{0}));
    // The same log object is loaded again with the same number of records, but the crawler moves
    // from record 0 to record 1. Flags kept from the first load would show record 0 again.
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs(User-Agent)\nOpera\nmsnbot\n"));
    engine.Run(log, {false, true, false, ""}, indices);
    EXPECT_EQ(ItemsOf(indices), (std::vector<std::int32_t>{1}));
}

} // namespace

namespace {

// A UTF-8 and a GB18030 log of one week, loaded as one store.
class MixedEncodingsTest : public FilterEngineTest {
protected:
    void SetUp() override
    {
        FilterEngineTest::SetUp();
        const std::string gb = FFolder.Put("u_ex160101.log", "#Fields: cs-uri-stem cs(Referer)\n"
                                                             "/\xD6\xD0.html -\n" // 中 in GB18030
                                                             "/\xF6\xD0.html -\n" // another character
                                                             "/a.html -\n");
        const std::string utf8 = FFolder.Put("u_ex160102.log", "#Fields: cs-uri-stem cs(Referer)\n"
                                                               "/b.html http://b.cn/\xE4\xB8\xAD\n" // 中 in UTF-8
                                                               "/c.html -\n");
        // The UTF-8 file is passed first, yet the checks below expect the GB18030 records at the
        // front: the store's order does not follow the argument order. Records 0 to 2 are GB18030,
        // 3 and 4 UTF-8.
        ASSERT_TRUE(FLog.LoadFromFiles(std::vector<std::string>{utf8, gb}));
        ASSERT_EQ(FLog.EncodingOf(0), TTextEncoding::Gb18030);
        // The argument is a record number, not a file number: there are only two files.
        ASSERT_EQ(FLog.EncodingOf(4), TTextEncoding::Utf8);
    }

    struct TFolder {
        TTempFile Temp{""};
        std::string Put(const std::string& Name, std::string_view Bytes) const
        {
            const std::string path = (Temp.Folder() / Name).string();
            // The stream is a temporary, closed at the end of this statement, so the bytes are
            // written out before the path is returned for loading. Binary mode keeps them as
            // given.
            std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
            return path;
        }
    } FFolder;
    TWebLog FLog;
};

TEST_F(MixedEncodingsTest, AChineseKeywordIsFoundInEveryFileInItsOwnEncoding)
{
    TFilterSettings settings;
    settings.SearchText = "\xE4\xB8\xAD"; // 中, as typed
    // Record 0 has the character as D6 D0 in its path, record 3 as E4 B8 AD in its referer; one
    // typed keyword must find both. Record 1, with F6 D0, must stay out.
    EXPECT_EQ(Shown(FLog, settings), (std::vector<std::int32_t>{0, 3}));
    settings.SearchText = ".HTML";
    EXPECT_EQ(Shown(FLog, settings), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(MixedEncodingsTest, AFileFilterShowsTheRecordsOfThatFileOnly)
{
    struct TCase {
        std::int32_t File;
        const char* Keyword;
        std::vector<std::int32_t> Shown;
    };
    // File numbers follow the store's order, so 0 is the GB18030 file. The results remain record
    // numbers of the whole store: file 1 starts at 3, not at 0. 中 is also in record 0, which the
    // file filter drops in the third case.
    const TCase cases[] = {
        {0, "", {0, 1, 2}},
        {1, "", {3, 4}},
        {1, "\xE4\xB8\xAD", {3}},
        {0, "/a", {2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TFilterSettings settings;
        settings.OnlyFile = c.File;
        settings.SearchText = c.Keyword;
        EXPECT_EQ(Shown(FLog, settings), c.Shown);
    }
}

} // namespace
