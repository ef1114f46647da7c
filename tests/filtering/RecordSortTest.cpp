// SPDX-License-Identifier: MIT
#include "filtering/RecordSort.h"
#include "filtering/SortedMerge.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Files of one store, written into one temporary folder.
struct TFolder {
    TTempFile Temp{""};
    std::string Put(const std::string& Name, std::string_view Bytes) const
    {
        const std::string path = (Temp.Folder() / Name).string();
        std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return path;
    }
};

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
        {"numbers of 19 digits and more by value, leading zeros or not", "sc-bytes", colBytesSent,
         {"18446744073709551616", "0018446744073709551615", "4611686018427387904", "4611686018427387903",
          "000000000000000000000000000000000001", "1000000000000000000", "999999999999999999",
          "18446744073709551616"},
         false, {4, 6, 5, 3, 2, 1, 0, 7}},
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
        {"texts equal but for case past a long common prefix", "cs(Referer)", colReferer,
         {std::string(300, 'a') + "B" + std::string(300, 'c'), std::string(300, 'A') + "b" + std::string(300, 'C'),
          std::string(300, 'a') + "a", std::string(300, 'A') + "b" + std::string(300, 'c') + "d"},
         false, {2, 0, 1, 3}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, LogOf(test.Field, test.Values)));
        ASSERT_EQ(log.Count(), static_cast<std::int32_t>(test.Values.size()));
        EXPECT_EQ(Sorted(log, test.Column, test.Descending, AllOf(log)), test.Order);
    }
}

// Dates and times are read as the search and the statistics read them: a day that does not
// exist or an hour 24 is no date or time, and sorts before every one, by its text.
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
                               "03/01/2026 10:00:00 /h\n"
                               "2016-02-30 10:00:00 /i\n"
                               "2026-03-02 24:00:00 /j\n"
                               "2016-02-30 09:00:00 /k\n"
                               "0000-01-01 00:00:00 /l\n"));
    for (const int column : {colDate, colTime}) {
        EXPECT_EQ(Sorted(log, column, false, AllOf(log)),
                  (std::vector<std::int32_t>{3, 7, 10, 8, 11, 6, 1, 4, 5, 9, 2, 0}));
        EXPECT_EQ(Sorted(log, column, true, AllOf(log)),
                  (std::vector<std::int32_t>{0, 2, 9, 5, 1, 4, 6, 11, 8, 10, 7, 3}));
    }
}

// Old logs declare no date: the time alone orders them.
TEST(RecordSortTest, ATimeWithoutADateIsSortedByTheTime)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: time cs-uri-stem\n"
                               "10:00:02 /a\n"
                               "09:59:59 /b\n"
                               "- /c\n"
                               "10:00:02 /d\n"
                               "00:00:00 /e\n"));
    EXPECT_EQ(Sorted(log, colTime, false, AllOf(log)), (std::vector<std::int32_t>{2, 4, 1, 0, 3}));
    EXPECT_EQ(Sorted(log, colDate, true, AllOf(log)), (std::vector<std::int32_t>{0, 3, 1, 4, 2}));
}

// 時 (95 72), 昤 (95 60) and 昍 (95 52) are three characters: a letter-like trail byte is no
// letter, and the three sort apart by their bytes.
TEST(RecordSortTest, Gb18030CharactersWithLetterTrailsSortApart)
{
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(PELORIN_TEST_DATA "/repro/gb18030-sort-fold.log"));
    ASSERT_EQ(log.Encoding(), TTextEncoding::Gb18030);
    ASSERT_EQ(FieldOf(log, 0, colUriStem), "/\x95r");
    EXPECT_EQ(Sorted(log, colUriStem, false, AllOf(log)), (std::vector<std::int32_t>{2, 1, 0, 3}));
    EXPECT_EQ(Sorted(log, colUriStem, true, AllOf(log)), (std::vector<std::int32_t>{3, 0, 1, 2}));
}

// A store of a GB18030 file and a UTF-8 file: each record is folded by its own file's
// encoding. In UTF-8 the letter after 中 (E4 B8 AD) stands alone and folds; read by GB18030's
// cut, AD would take it as a trail byte.
TEST(RecordSortTest, EachFileIsFoldedByItsOwnEncoding)
{
    const TFolder folder;
    const std::string gb = folder.Put("u_ex160101.log", "#Fields: cs-uri-stem\n"
                                                        "/\x95r\n"  // 時
                                                        "/\x95R\n"  // 昍
                                                        "/\xD6\xD0r\n"); // 中r
    const std::string utf8 = folder.Put("u_ex160102.log", "#Fields: cs-uri-stem\n"
                                                          "/\xE4\xB8\xADr\n"
                                                          "/\xE4\xB8\xADq\n"
                                                          "/\xE4\xB8\xADR\n");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFiles(std::vector<std::string>{gb, utf8}));
    ASSERT_EQ(log.EncodingOf(0), TTextEncoding::Gb18030);
    ASSERT_EQ(log.EncodingOf(3), TTextEncoding::Utf8);
    // Folded: 95 52 (昍) | 95 72 (時) | D6 D0 52 | E4 B8 AD 51 | E4 B8 AD 52 twice
    EXPECT_EQ(Sorted(log, colUriStem, false, AllOf(log)), (std::vector<std::int32_t>{1, 0, 2, 4, 3, 5}));
    EXPECT_EQ(Sorted(log, colUriStem, true, AllOf(log)), (std::vector<std::int32_t>{3, 5, 4, 2, 0, 1}));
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

// The two-thread sort must give exactly the stable sort by the full comparison, in both
// directions, for every column.
void ExpectStableSortOrder(const TWebLog& Log, int Column)
{
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(std::to_string(Column) + (descending ? " descending" : " ascending"));
        std::vector<std::int32_t> expected(static_cast<std::size_t>(Log.Count()));
        std::iota(expected.begin(), expected.end(), 0);
        // A stable sort by the full comparison (std::stable_sort's buffer trips AddressSanitizer's
        // new/free check with GCC 12's library, so ties are ordered by index explicitly).
        std::sort(expected.begin(), expected.end(), [&](std::int32_t A, std::int32_t B) {
            const int order = CompareRecords(Log, A, B, Column);
            if (order != 0)
                return descending ? order > 0 : order < 0;
            return A < B;
        });
        EXPECT_EQ(Sorted(Log, Column, descending, AllOf(Log)), expected);
    }
}

void ExpectStableSortOrder(const TWebLog& Log)
{
    for (int column = 0; column < FieldCount; ++column)
        ExpectStableSortOrder(Log, column);
}

// Thousands of records with few distinct values, some texts sharing long prefixes and
// differing in case only; values that are nearly dates, times and numbers.
std::string ManyTiesLog(std::mt19937& Random, int LineCount, bool WithDate)
{
    const char* const texts[] = {"-", "GET", "get", "Mozilla/5.0+(Windows+NT+10.0)", "mozilla/5.0+(windows+nt+10.0)",
                                 "Mozilla/5.0+(Windows+NT+6.1)", "200", "0200", "1000000", "abc", "2026-03-01",
                                 "2016-02-30", "24:00:00", "12:60:00", "0000-01-01", "9999-12-31",
                                 "99999999999999999999", "000099999999999999999999", "18446744073709551616",
                                 "4611686018427387904", "4611686018427387903", "100000000000000000000"};
    const auto mixedCase = [&](std::string Text) {
        for (char& ch : Text)
            if (ch >= 'a' && ch <= 'z' && Random() % 3 == 0)
                ch = static_cast<char>(ch - 32);
        return Text;
    };
    // Some texts share a long prefix and come in more kinds than a run ranks at once.
    const auto pick = [&] {
        switch (Random() % 8) {
        case 0: return "/news/2026/03/articles/" + std::to_string(Random() % 300) + (Random() % 2 ? ".html" : ".HTML");
        case 1: return mixedCase(std::string(280, 'x') + "/" + std::to_string(Random() % 40));
        default: return std::string(texts[Random() % std::size(texts)]);
        }
    };
    // User agents nearly all begin alike: a few kinds in the first half, many in the second.
    const auto agent = [&](int Line) {
        if (Random() % 10 == 0)
            return pick();
        const std::string version = std::to_string(Random() % (Line < LineCount / 2 ? 5 : 200));
        return std::string(Random() % 8 ? "Mozilla" : "MOZILLA") + "/5.0+(Windows+NT+10.0;+Win64;+x64)+Chrome/" +
               version;
    };
    std::string text = WithDate ? "#Fields: date time cs-method cs-uri-stem sc-status cs(User-Agent) sc-bytes time-taken\n"
                                : "#Fields: time cs-method cs-uri-stem sc-status cs(User-Agent) sc-bytes time-taken\n";
    for (int line = 0; line < LineCount; ++line) {
        if (WithDate)
            text += (Random() % 9 ? "2026-03-0" + std::to_string(1 + Random() % 3) : pick()) + " ";
        text += (Random() % 7 ? "1" + std::to_string(Random() % 3) + ":00:0" + std::to_string(Random() % 3) : pick()) +
                " " + pick() + " " + pick() + " " + pick() + " " + agent(line) + " " + pick() + " " + pick() + "\n";
    }
    return text;
}

TEST(RecordSortTest, AgreesWithAStableSortOnManyTies)
{
    std::mt19937 random(7);
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, ManyTiesLog(random, 12000, true)));
    ASSERT_EQ(log.Count(), 12000);
    ExpectStableSortOrder(log);
}

TEST(RecordSortTest, AgreesWithAStableSortWithoutADate)
{
    std::mt19937 random(8);
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, ManyTiesLog(random, 6000, false)));
    ASSERT_EQ(log.Count(), 6000);
    ExpectStableSortOrder(log);
}

// Following: rows sorted before the log grew, merged with the new ones, must be the rows a
// whole sort gives, and the kept keys the keys it gives; with keys and without them.
TEST(RecordSortTest, NewRowsMergedIntoSortedRowsAreInTheOrderOfAWholeSort)
{
    std::mt19937 random(9);
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, ManyTiesLog(random, 6000, true)));
    ASSERT_EQ(log.Count(), 6000);
    // The filter passes some records; the new ones are a few at the end, the last batch more.
    TIntegerList shownBefore, batches[2];
    for (std::int32_t i = 0; i < log.Count(); ++i)
        if (random() % 3 != 0)
            (i < 5000 ? shownBefore : batches[i < 5990 ? 0 : 1]).Add(i);
    for (int column = -1; column < FieldCount; ++column)
        for (const bool descending : {false, true})
            for (const bool keyed : {true, false}) {
                SCOPED_TRACE(std::to_string(column) + (descending ? " descending" : " ascending") +
                             (keyed ? " keyed" : ""));
                TRecordSort sort;
                TIntegerList rows = shownBefore;
                TFirstKeys keys;
                ASSERT_TRUE(sort.Run(log, column, descending, rows, {}, {}, &keys));
                if (!keyed)
                    keys.assign(1, 0); // not one per row: ignored
                TIntegerList whole = shownBefore;
                for (const TIntegerList& batch : batches) {
                    TIntegerList fresh = batch;
                    ASSERT_TRUE(sort.Run(log, column, descending, fresh));
                    const std::int32_t lastBefore = rows.Data()[rows.Count() - 1];
                    const bool atEnd = MergeSortedRows(log, column, descending, fresh, rows, &keys);
                    whole.AddItems(batch);
                    TFirstKeys wholeKeys;
                    ASSERT_TRUE(sort.Run(log, column, descending, whole, {}, {}, &wholeKeys));
                    EXPECT_EQ(ItemsOf(rows), ItemsOf(whole));
                    EXPECT_EQ(keys, keyed && column >= 0 ? wholeKeys : TFirstKeys{});
                    EXPECT_EQ(atEnd, rows.Data()[rows.Count() - fresh.Count() - 1] == lastBefore);
                }
            }
}

// GB18030 texts whose characters have letters as trail bytes, in every case, beside ASCII
// letters of their own; alone and in a store with a UTF-8 file of the same bytes.
TEST(RecordSortTest, AgreesWithAStableSortInGb18030AndMixedStores)
{
    std::mt19937 random(9);
    const char* const pieces[] = {"\x95r", "\x95R", "\x95`", "\xD6\xD0", "a", "A", "\xE9\x4C", "\xE9\x6C", "z",
                                  "\x81\x30\x81\x30", "/", "0"};
    const auto field = [&] {
        std::string text = "/";
        for (std::size_t i = random() % 6; i > 0; --i)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    // Keys of seven bytes end where a trail letter begins (after "/abcde" and a lead byte);
    // long texts agree once folded, but not in their bytes, far past the first keys.
    const auto trailAfterKey = [&] {
        return "/abcde\x95" + std::string(1, "rRaA"[random() % 4]) + field() + field() + field();
    };
    const auto longAgreeing = [&] {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += random() % 2 ? "\xD6\xD0" "a" : "\xD6\xD0" "A";
        return text + field();
    };
    std::string gb = "#Fields: date time cs-uri-stem cs(Referer) cs-bytes cs-uri-query cs(Cookie)\n";
    for (int line = 0; line < 4000; ++line)
        gb += std::string(random() % 5 ? "2026-03-01" : "\xD6\xD0") + " " + (random() % 5 ? "10:00:00" : field()) + " " +
              field() + " " + field() + field() + " " + (random() % 3 ? "7" : field()) + " " + trailAfterKey() + " " +
              longAgreeing() + "\n";
    TWebLog gbLog;
    ASSERT_TRUE(LoadBytes(gbLog, gb));
    ASSERT_EQ(gbLog.Encoding(), TTextEncoding::Gb18030);
    ExpectStableSortOrder(gbLog);

    const TFolder folder;
    std::string utf8 = "#Fields: date time cs-uri-stem cs(Referer) cs-bytes cs-uri-query\n";
    for (int line = 0; line < 2000; ++line)
        utf8 += "2026-03-01 10:00:00 /\xE4\xB8\xAD" + std::string(1, "rRqQ"[random() % 4]) + " /" +
                std::to_string(random() % 10) + " - /abcde\xE4\xB8\xAD" + std::string(1, "rRqQ"[random() % 4]) + "\n";
    TWebLog mixed;
    ASSERT_TRUE(mixed.LoadFromFiles(std::vector<std::string>{folder.Put("a.log", gb), folder.Put("b.log", utf8)}));
    ASSERT_NE(mixed.EncodingOf(0), mixed.EncodingOf(mixed.Count() - 1));
    ExpectStableSortOrder(mixed);
}

// Texts of a column made to drive the sort towards quadratic work: long texts equal but
// for the case of their letters, texts that part a few bytes further one after another, and
// first keys that decide nothing (no date, a date of "-", numbers of 20 digits). The sort
// counts its work: keys made, bytes of text read past them and whole comparisons stay within
// a few times the records and the bytes of the column; and the order is the stable sort's.
TEST(RecordSortTest, HostileTextsKeepTheWorkNearLinear)
{
    std::mt19937 random(13);
    const auto mixedCase = [&](std::string Text) {
        for (char& ch : Text)
            if (ch >= 'a' && ch <= 'z' && random() % 2 == 0)
                ch = static_cast<char>(ch - 32);
        return Text;
    };
    const auto letters = [&](std::size_t Length) {
        std::string text(Length, 'a');
        for (char& ch : text)
            ch = static_cast<char>('a' + random() % 26);
        return text;
    };
    struct TShape {
        std::string Name;
        std::string Fields; // the fields directive
        int Column;
        std::vector<std::string> Lines;
    };
    std::vector<TShape> shapes;
    {
        TShape shape{"the same long text in mixed case", "cs(Referer)", colReferer, {}};
        const std::string text = "http://" + letters(16000);
        for (int i = 0; i < 200; ++i)
            shape.Lines.push_back(mixedCase(text));
        shapes.push_back(std::move(shape));
    }
    {
        TShape shape{"a few long texts in mixed case", "cs(Referer)", colReferer, {}};
        std::vector<std::string> kinds;
        for (int i = 0; i < 30; ++i)
            kinds.push_back("http://" + letters(2000));
        for (int i = 0; i < 3000; ++i)
            shape.Lines.push_back(mixedCase(kinds[random() % kinds.size()]));
        shapes.push_back(std::move(shape));
    }
    {
        // Text i parts from those after it at byte 7 * i; the last in the file parts first.
        TShape shape{"texts that part one step after another", "cs-uri-stem", colUriStem, {}};
        for (int i = 299; i >= 0; --i) {
            std::string text(2100, 'a');
            text[static_cast<std::size_t>(7 * i)] = 'b';
            shape.Lines.push_back(mixedCase(text));
        }
        shapes.push_back(std::move(shape));
    }
    const auto time = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(random() % 24),
                      static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 60));
        return std::string(text);
    };
    {
        TShape shape{"times without a date", "time", colTime, {}};
        for (int i = 0; i < 20000; ++i)
            shape.Lines.push_back(time());
        shapes.push_back(std::move(shape));
    }
    {
        TShape shape{"a date of -", "date time", colDate, {}};
        for (int i = 0; i < 20000; ++i)
            shape.Lines.push_back("- " + time());
        shapes.push_back(std::move(shape));
    }
    {
        TShape shape{"numbers of 20 digits", "sc-bytes", colBytesSent, {}};
        for (int i = 0; i < 20000; ++i)
            shape.Lines.push_back(std::to_string(10000000000u + random() % 90000000000u) +
                                  std::to_string(1000000000u + random() % 9000000000u));
        for (int i = 0; i < 20000; ++i)
            shape.Lines.push_back("99999999999999999999");
        shapes.push_back(std::move(shape));
    }
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        std::string text = "#Fields: " + shape.Fields + "\n";
        for (const std::string& line : shape.Lines)
            text += line + "\n";
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, text));
        ASSERT_EQ(log.Count(), static_cast<std::int32_t>(shape.Lines.size()));
        std::uint64_t bytes = 0;
        for (std::int32_t i = 0; i < log.Count(); ++i)
            bytes += log.GetRecord(i)->Fields[shape.Column].size();
        const auto records = static_cast<std::uint64_t>(log.Count());
        for (const bool descending : {false, true}) {
            TIntegerList list = AllOf(log);
            TRecordSort sort;
            sort.SetParallelThreshold(1);
            ASSERT_TRUE(sort.Run(log, shape.Column, descending, list));
            const TSortWork work = sort.Work();
            EXPECT_LE(work.Keys, 8 * (records + bytes / 7));
            EXPECT_LE(work.TextBytes, 8 * bytes);
            EXPECT_LE(work.Comparisons, 8 * records);
        }
        ExpectStableSortOrder(log, shape.Column);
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
