// SPDX-License-Identifier: MIT
#include "filtering/FilterEngine.h"
#include "filtering/SearchQuery.h"
#include "support/LogFixture.h"
#include "support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Copies the Count() items that start at Data() into a vector, which gtest can compare with the
// expected numbers and print when they differ. A list without items gives an empty range and so an
// empty vector.
std::vector<std::int32_t> ItemsOf(const TIntegerList& List)
{
    return std::vector<std::int32_t>(List.Data(), List.Data() + List.Count());
}

// The records a search shows, walked on one thread and on two; both must agree.
std::vector<std::int32_t> Shown(const TWebLog& Log, const TFilterSettings& Settings)
{
    TFilterEngine sequential;
    TIntegerList sequentialList;
    sequential.Run(Log, Settings, sequentialList);
    TFilterEngine parallel;
    // The logs in these tests hold fewer than ten records, so this engine's threshold goes down to
    // 1, while the other engine keeps its default. Each run fills a list of its own, so neither
    // can hide the other's result.
    parallel.SetParallelThreshold(1);
    TIntegerList parallelList;
    parallel.Run(Log, Settings, parallelList);
    // An EXPECT, since a gtest ASSERT cannot be used in a function that returns a value. A
    // disagreement is reported here, and the caller still gets the sequential list to compare with
    // its own.
    EXPECT_EQ(ItemsOf(parallelList), ItemsOf(sequentialList));
    return ItemsOf(sequentialList);
}

// Leaves the other settings at their defaults, so that the records shown depend on the text alone.
std::vector<std::int32_t> Shown(const TWebLog& Log, const std::string& Text)
{
    TFilterSettings settings;
    settings.SearchText = Text;
    return Shown(Log, settings);
}

// The seven data lines become records 0 to 6, the numbers used in the expected lists; the #Fields
// line is not counted. A "-" is a field without a value: record 5 has none in sc-bytes, so
// bytes-out:0 shows record 4 alone, where a 0 is written. Inserting a line anywhere but at the end
// renumbers the records after it, in every test that loads this log.
constexpr std::string_view Fixture =
    "#Fields: date time cs-method cs-uri-stem cs-uri-query c-ip sc-status cs(User-Agent) cs(Cookie) cs-host "
    "cs(Referer) cs-bytes sc-bytes time-taken\n"
    "2024-03-01 13:59:59 GET /index.html - 10.20.1.5 200 Mozilla/5.0+(Windows) - www.a.cn - 300 5120 15\n"
    "2024-03-01 14:00:00 POST /api/v1/login user=zhang 10.20.200.7 500 curl/8.0 sid=1 www.a.cn http://www.a.cn/ "
    "900 120 5200\n"
    "2024-03-01 14:30:59 GET /api/v2/items id=7 192.168.1.9 503 Mozilla/5.0+(compatible;+Googlebot/2.1) - api.a.cn "
    "- 310 64 1001\n"
    "2024-03-02 00:00:00 GET /health - 10.21.0.1 200 HealthCheck/1.0 - www.a.cn - 200 10 1000\n"
    "2024-03-04 23:59:59 HEAD /新闻/国际.html - 2001:db8::5 404 Mozilla/5.0+(Mac) - www.a.cn "
    "http://b.cn/search?q=a+b 250 0 -\n"
    "2024-03-05 09:15:00 GET /Report.ASPX q=%22x%22 ::ffff:10.20.3.4 301 bot-checker - www.b.cn - - - 12\n"
    "2024-02-30 10:00:00 GET /odd - - 200 - - www.a.cn - 1 1 99999999999999999999999\n";

TEST(SearchExpression, TermsAndTheirCombinationsShowTheirRecords)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, Fixture));
    struct TCase {
        const char* Text;
        // Record numbers in ascending order. The member hides the helper function of the same name
        // inside this struct only; the loop below still calls the function.
        std::vector<std::int32_t> Shown;
    };
    const TCase cases[] = {
        // numbers: a value, a class, a list, ranges, comparisons; a value past 2^64 saturates
        {"status:404", {4}},
        {"status:5xx", {1, 2}},
        {"status:200,301", {0, 3, 5, 6}},
        {"status:400..599", {1, 2, 4}},
        {"status:>=500", {1, 2}},
        {"status:<300", {0, 3, 6}},
        {"taken:>1000", {1, 2, 6}},
        {"taken:1000..5000", {2, 3}},
        {"taken:..20", {0, 5}},
        {"bytes-out:0", {4}},
        {"下载(K):>=5000", {0}},
        {"status:5xx taken:>1000 -ua:bot", {1}},
        // days, times as whole minutes and seconds, and moments of both; 2024-02-30 is no day
        {"date:2024-03-01", {0, 1, 2}},
        {"date:2024-03-01..2024-03-04", {0, 1, 2, 3, 4}},
        {"date:>2024-03-02", {4, 5}},
        {"time:14:00", {1}},
        {"time:14:00..14:30", {1, 2}},
        {"time:<14:00", {0, 3, 5, 6}},
        {"after:\"2024-03-01 14:00\" before:2024-03-02", {1, 2}},
        {"when:2024-03-01T14:00..2024-03-02", {1, 2, 3}},
        {"when:>=2024-03-04", {4, 5}},
        // addresses: prefixes, subnets, exact, IPv6, an IPv4 client written by a dual-stack server
        {"ip:10.20.", {0, 1, 5}},
        {"ip:10.20.0.0/16", {0, 1, 5}},
        {"ip:10.0.0.0/8", {0, 1, 3, 5}},
        {"ip:10.21", {3}},
        {"ip:10.20.1.5", {0}},
        {"ip:2001:db8::/32", {4}},
        {"ip:192.168.1.9,2001:db8::5", {2, 4}},
        {"ip:10.20.*", {0, 1}},
        // text: contains without case, exact, wildcards, regular expressions, Chinese
        {"uri:API", {1, 2}},
        {"uri:=/health", {3}},
        {"uri:=/HEALTH", {}},
        {"uri:*.aspx", {5}},
        {"uri:/api/*", {1, 2}},
        {"uri:\"/api/*\"", {}},
        {"uri:~^/api/v[12]/", {1, 2}},
        {"uri:~\\.ASPX$", {5}},
        {"uri:~(?i)report", {5}},
        {"uri:国际", {4}},
        {"uri:~^/新闻/..\\.html$", {4}},
        {"referer:\"http://b.cn\"", {4}},
        {"-referer:a.cn", {0, 2, 3, 4, 5, 6}},
        {"query:=\"\"", {0, 3, 4, 6}},
        {"ua:=\"\"", {6}},
        {"ua:\"Mozilla/5.0+(Mac)\"", {4}},
        // names: header names, aliases and captions, letters without case
        {"cs(user-agent):curl", {1}},
        {"UserAgent:curl", {1}},
        {"耗时(毫秒):>5000", {1, 6}},
        {"Status:404", {4}},
        // combining
        {"method:post OR status:404", {1, 4}},
        {"(status:200 OR status:301) host:www.a.cn", {0, 3, 6}},
        {"NOT (status:200 OR status:301)", {1, 2, 4}},
        {"-status:2xx -status:3xx", {1, 2, 4}},
        {"status:404 OR (uri:/api/ -ua:bot)", {1, 4}},
        {"method:get AND status:200", {0, 3, 6}},
        {"-(-status:404)", {4}},
        // terms of one column merged into one test, and contains terms searched together
        {"-status:2xx -status:3xx -status:404", {1, 2}},
        {"status:404 OR status:500..502 OR status:301", {1, 4, 5}},
        {"-uri:api -uri:health -uri:odd", {0, 4, 5}},
        {"uri:API OR uri:=/odd OR uri:report OR uri:e", {0, 1, 2, 3, 5, 6}},
        {"(uri:v1 OR uri:v2) -(ua:bot OR ua:curl)", {}},
        {"-ip:10.20. -ip:192.168.0.0/16 -ip:2001:db8::/32", {3, 6}},
        {"-time:<10:00 -time:>=14:30", {0, 1, 6}},
        {"ua:mozilla ua:windows -ua:mac -ua:bot", {0}},
        // a bare word means what the smart search makes of it alone; a quoted one is free text
        {"status:200 mozilla", {0}},
        {"status:200 get", {0, 3, 6}},
        {"uri:/api/ 500", {1}},
        {"uri:/api/ \"v2/items\"", {2}},
        {"status:2xx \"404\"", {}},
    };
    for (const TCase& c : cases) {
        // The table runs in one loop, so the trace is what tells which text failed, for a
        // disagreement reported inside Shown as well.
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Shown(log, c.Text), c.Shown);
    }
}

// Decides which of two readings a text gets. Without a term on a known column the whole text goes
// to the smart search; with one, it is parsed as an expression and can be refused.
TEST(SearchExpression, TextsWithoutAColumnTermKeepTheirSmartSearchMeaning)
{
    // Each of these has something of an expression's look but no term: an operator, a column name
    // without a colon, a term inside quotes, or a colon after something that is no column.
    // notacolumn:5 is plain text here, whereas an unknown name beside a real term, as in
    // "stauts:404 uri:/x", is an error in the test of malformed inputs.
    for (const char* text : {"-foo", "a OR b", "|/", "http://www.a.cn/", "14:00:00", "(status)", "\"ua:x\"",
                             "notacolumn:5", "-404", "2024-03-01", "GET", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HasColumnTerm(text));
    }
    // One term is enough wherever it stands: negated, in parentheses, after OR or NOT, or under a
    // Chinese column name.
    for (const char* text : {"ua:x", "-status:1", "(uri:a)", "a OR file:b", "文件:x", "x NOT when:2024-03-01"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(HasColumnTerm(text));
    }
}

// A value a filter-by item took from a record is searched as it stands, even when it reads
// like a column term, and is never refused.
TEST(SearchExpression, AValueTakenFromARecordIsNeverAnExpression)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: cs-uri-stem cs(Referer)\n/a http://b.cn/?x=status:\n/b -\n"));
    TFilterSettings settings;
    settings.SearchText = "http://b.cn/?x=status:";
    // ExactText carries the same bytes as SearchText together with their encoding. Its presence is
    // what keeps the text from being parsed, so both have to be set.
    settings.ExactText = std::make_pair(TTextEncoding::Utf8, settings.SearchText);
    EXPECT_EQ(Shown(log, settings), std::vector<std::int32_t>{0});
    // The assignment runs from right to left and changes both texts, so they stay equal. Typed by
    // hand, "status:" is refused for its missing value; as an exact text it is found at the end of
    // record 0's referer.
    settings.SearchText = settings.ExactText->second = "status:";
    EXPECT_EQ(Shown(log, settings), std::vector<std::int32_t>{0});
}

// A refused text has to do two things: throw an ESearchError whose message quotes the offending
// part, and leave the caller's list as it was, so that a typing mistake does not empty what is
// shown.
TEST(SearchExpression, MalformedInputsAreNamedAndTheListIsKept)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, Fixture));
    struct TCase {
        std::string Text;
        std::string Message;
    };
    // A message quotes the value without its operator: taken:>1,2 complains about "1,2". The value
    // 18446744073709551616 is 2^64, one more than 64 bits hold; typed, it is refused, although an
    // oversized number in a log saturates. uri:"" lacks a value, while uri:="" is a valid test for
    // an empty field. The last two texts nest 33 levels, one past the limit, and show that
    // negations count towards it as parentheses do.
    const TCase cases[] = {
        {"status:", "status: needs a value (no blank after the colon)"},
        {"status: 404", "status: needs a value (no blank after the colon)"},
        {"uri:\"\"", "uri: needs a value (no blank after the colon)"},
        {"stauts:404 uri:/x", "there is no column \"stauts\" (put text that holds a colon in quotes)"},
        {"status:404 http://a.cn/", "there is no column \"http\" (put text that holds a colon in quotes)"},
        {"uri:\"abc", "a quote is not closed"},
        {"(status:404", "\"(\" has no matching \")\""},
        {"status:404)", "\")\" has no matching \"(\""},
        {"status:404 OR", "OR needs a term on each side"},
        {"OR status:404", "OR needs a term on each side"},
        {"status:404 AND", "AND needs a term after it"},
        {"status:404 NOT", "NOT needs a term after it"},
        {"- status:404", "\"-\" needs a term right after it"},
        {"() status:404", "the parentheses hold no term"},
        {"status:404 \"\"", "the quotes hold no text"},
        {"status:abc", "status needs a number, a range a..b, a comparison >n or a class 5xx, not \"abc\""},
        {"taken:>1,2", "taken needs a number, a range a..b, a comparison >n or a class 5xx, not \"1,2\""},
        {"status:18446744073709551616",
         "status needs a number, a range a..b, a comparison >n or a class 5xx, not \"18446744073709551616\""},
        {"date:2024-02-30", "date needs a day YYYY-MM-DD or a range of days, not \"2024-02-30\""},
        {"time:25:00", "time needs a time HH:MM or HH:MM:SS or a range of times, not \"25:00\""},
        {"after:2024-03-01T25:00",
         "after needs a day YYYY-MM-DD, optionally followed by a blank or T and a time HH:MM[:SS], not "
         "\"2024-03-01T25:00\""},
        {"ip:10.300.",
         "ip needs an address, a prefix such as 10.20. or a subnet such as 10.20.0.0/16, not \"10.300.\""},
        {"ip:10.0.0.0/33",
         "ip needs an address, a prefix such as 10.20. or a subnet such as 10.20.0.0/16, not \"10.0.0.0/33\""},
        {"date:2024-03-05..2024-03-01", "the range \"2024-03-05..2024-03-01\" ends before it begins"},
        {"uri:~(abc", "bad regular expression \"(abc\": missing ): (abc"},
        {"status:~5", "\"~\" cannot be used with status"},
        {"uri:>5", "\">\" cannot be used with uri"},
        {"after:>2024-03-01", "\">\" cannot be used with after"},
        {std::string(33, '(') + "status:404" + std::string(33, ')'),
         "parentheses and negations nest deeper than 32 levels"},
        {std::string(33, '-') + "status:404", "parentheses and negations nest deeper than 32 levels"},
    };
    // One engine serves all cases, so a run that throws must also leave it fit for the next one.
    TFilterEngine engine;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TIntegerList indices;
        // A marker put in before the run: a list cleared before the text was checked would come
        // back without it.
        indices.Add(5);
        TFilterSettings settings;
        settings.SearchText = c.Text;
        try {
            engine.Run(log, settings, indices);
            // Reached only when Run returns normally, which would otherwise let the case pass
            // without a look at any message.
            ADD_FAILURE() << "no error";
        } catch (const ESearchError& error) {
            EXPECT_EQ(SearchErrorText(error.Error(), TMessageLanguage::English), c.Message);
            // what() carries the Chinese text whatever language a caller shows, so both languages
            // are checked for each error.
            EXPECT_STREQ(error.what(), SearchErrorText(error.Error(), TMessageLanguage::Chinese).c_str());
        }
        EXPECT_EQ(ItemsOf(indices), std::vector<std::int32_t>{5}); // the list is kept
    }
    // 32 levels are still fine.
    EXPECT_EQ(Shown(log, std::string(32, '(') + "status:404" + std::string(32, ')')), std::vector<std::int32_t>{4});
}

TEST(SearchExpression, ChineseMessagesNameTheProblem)
{
    // The second member is the text the message quotes and the third the column's name. BadRange
    // gets both but its message names the range alone; an unclosed quote needs neither.
    const std::pair<TSearchError, std::string> cases[] = {
        {{TSearchErrorKind::UnknownColumn, "stauts", ""}, "没有名为“stauts”的列（含冒号的文字请加引号）"},
        {{TSearchErrorKind::UnclosedQuote, "", ""}, "引号没有闭合"},
        {{TSearchErrorKind::BadRange, "5..1", "status"}, "范围“5..1”的终点在起点之前"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(SearchErrorText(error, TMessageLanguage::Chinese), text);
}

// Three files: one without a user agent, one without an address, one in GB18030.
class SeveralFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Records are numbered through the files in load order: 0 and 1 come from a.log, 2 and 3
        // from b.log, 4 and 5 from c.log. The expected lists of the tests on this fixture rest on
        // that.
        FA = Put("a.log", "#Fields: date time c-ip sc-status cs-uri-stem\n"
                          "2024-03-01 10:00:00 10.0.0.1 200 /a1\n"
                          "2024-03-01 10:00:01 10.0.0.2 404 /a2\n");
        FB = Put("b.log", "#Fields: date time cs-uri-stem cs(User-Agent) sc-status\n"
                          "2024-03-01 11:00:00 /b1 Googlebot 200\n"
                          "2024-03-01 11:00:01 /b2 Opera 500\n");
        // This file declares neither date, time, status, address nor user agent, so a term on one
        // of these can match nothing in it. The two names differ in the first byte of a two-byte
        // character and share the second, D0.
        FC = Put("c.log", "#Fields: cs-uri-stem cs(Referer)\n"
                          "/\xD6\xD0.html -\n"  // 中 in GB18030
                          "/\xF6\xD0.html -\n"); // another character
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a log
        // that was not loaded.
        ASSERT_TRUE(FLog.LoadFromFiles(std::vector<std::string>{FA, FB, FC}));
        // EncodingOf takes a record number, and 4 is the first record of c.log. Were that file
        // read in another encoding, the GB18030 tests would fail for a reason their own messages
        // do not show.
        ASSERT_EQ(FLog.EncodingOf(4), TTextEncoding::Gb18030);
    }

    std::string Put(const std::string& Name, std::string_view Bytes) const
    {
        const std::string path = (FFolder.Folder() / Name).string();
        // Binary mode keeps the bytes and line ends as given. The stream is a temporary, closed at
        // the end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return path;
    }

    // Declared before FLog and therefore destroyed after it: the folder object outlives the log
    // that was loaded from its files.
    TTempFile FFolder{""};
    std::string FA, FB, FC;
    TWebLog FLog;
};

TEST_F(SeveralFilesTest, AFileThatLacksTheColumnContributesNoMatches)
{
    struct TCase {
        std::string Text;
        std::vector<std::int32_t> Shown;
    };
    // A missing column differs from an empty value: ua:="" shows nothing, although files a and c
    // have no user agent to give. Negation turns the result round afterwards, so -ua:bot shows all
    // their records. In status:200 OR uri:/a2, records 0 and 2 come from the status and 1 from the
    // URI; c.log has no status and adds none.
    const TCase cases[] = {
        {"ua:bot", {2}},
        {"-ua:bot", {0, 1, 3, 4, 5}}, // the negation of no match
        {"ip:10.", {0, 1}},
        {"ua:=\"\"", {}},              // not the empty views of the files without one
        {"query:=\"\"", {}},
        {"status:200 OR uri:/a2", {0, 1, 2}},
        {"when:2024-03-01", {0, 1, 2, 3}},
        {"time:>=11:00", {2, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Shown(FLog, c.Text), c.Shown);
    }
}

TEST_F(SeveralFilesTest, FileTermsMatchTheFileColumnText)
{
    struct TCase {
        std::string Text;
        std::vector<std::int32_t> Shown;
    };
    // The column text is the path as it was loaded, so =b.log fails where = with the full path
    // matches. The last case shows that terms side by side bind tighter than OR: both records of
    // b.log, or those of c.log that hold the character, give 2, 3 and 4. Bound the other way, 4
    // alone would be left.
    const TCase cases[] = {
        {"file:A.LOG", {0, 1}},
        {"-file:a.log", {2, 3, 4, 5}},
        {"file:=" + FB, {2, 3}},
        {"file:=b.log", {}},
        {"file:*/c.log", {4, 5}},
        {"文件:~[ab]\\.log$ status:200", {0, 2}},
        {"file:b.log OR file:c.log uri:\xE4\xB8\xAD", {2, 3, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Shown(FLog, c.Text), c.Shown);
    }
    // A file filter still narrows an expression to its file.
    TFilterSettings settings;
    settings.SearchText = "uri:/";
    // A file index in load order, so 1 is b.log. The text alone would match all six records, as
    // every URI here has a slash.
    settings.OnlyFile = 1;
    EXPECT_EQ(Shown(FLog, settings), (std::vector<std::int32_t>{2, 3}));
}

// Text typed in UTF-8 meets GB18030 bytes: contains by characters, patterns on the text
// converted to UTF-8, so that "." is one character.
TEST_F(SeveralFilesTest, GB18030FieldsAreMatchedAsTheCharactersTheyHold)
{
    // The typed character is E4 B8 AD and the file holds D6 D0, so a comparison of bytes would
    // find nothing. The pattern with "." shows 4 and 5, because either name is one character once
    // converted, though two bytes in the file.
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"uri:\xE4\xB8\xAD", {4}},               // 中
        {"uri:=/\xE4\xB8\xAD.html", {4}},
        {"uri:~^/\xE4\xB8\xAD", {4}},
        {"uri:~^/.\\.html$", {4, 5}},
        {"uri:*\xE4\xB8\xAD*", {4}},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Shown(FLog, text), shown);
    }
}

TEST_F(SeveralFilesTest, TermsOnColumnsNoFileDeclaresAreReported)
{
    // Compiles the search without running it and returns the columns warned about, in the order of
    // the warnings. The log is needed because a warning depends on what the loaded files declare.
    const auto warned = [&](const std::string& Text) {
        TFilterSettings settings;
        settings.SearchText = Text;
        std::vector<int> columns;
        const TSearchQuery query = CompileSearch(FLog, settings);
        for (const TSearchWarning& warning : query.Warnings())
            columns.push_back(warning.Column);
        return columns;
    };
    // One file that declares the column is enough to prevent a warning: the address is in a.log
    // alone and the user agent in b.log alone.
    EXPECT_EQ(warned("status:200 ip:10. ua:x file:a"), std::vector<int>{});
    // query is used twice and reported once.
    EXPECT_EQ(warned("query:x OR taken:>5 OR query:y"), (std::vector<int>{colUriQuery, colTimeTaken}));
    EXPECT_EQ(warned("cookie"), std::vector<int>{}); // free text: the smart search decides
    // A free text that looks like a term on a column there is not: searched, and said so.
    for (const auto& [text, name] : std::vector<std::pair<std::string, std::string>>{
             {"stauts:404", "stauts"}, {"a (x:1", "x"}, {"http://a.cn/", ""}, {"14:00:00", ""}, {"\"b:1\"", ""},
             {"c: 1", ""}}) {
        TFilterSettings settings;
        settings.SearchText = text;
        const TSearchQuery query = CompileSearch(FLog, settings);
        EXPECT_FALSE(query.IsExpression());
        // front() must not be called on an empty list, so no warnings at all compares as an empty
        // name.
        EXPECT_EQ(query.Warnings().empty() ? "" : query.Warnings().front().Name, name) << text;
    }
    // Column -1 stands for no column, and the name then says what was typed. The warning below
    // gives a column and leaves the name out.
    EXPECT_EQ(SearchWarningText({-1, "stauts"}, TMessageLanguage::English),
              "\"stauts\" is no column: the whole text is searched as free text");
    EXPECT_EQ(SearchWarningText({colUriQuery}, TMessageLanguage::English),
              "no loaded file has the column cs-uri-query: no record has a value there");
}

// The seam of a shown time zone: with an offset, days and times are those of the zone.
TEST(SearchExpression, AClockWithAnOffsetMovesDatesAndTimes)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time\n"
                               "2024-03-01 15:59:59\n"
                               "2024-03-01 16:00:00\n"
                               "2024-03-02 01:30:00\n"));
    TFilterSettings settings;
    // The offset is in seconds and the same at any instant. Eight hours turn 15:59:59 into
    // 23:59:59 of the same day and 16:00:00 into 00:00:00 of 2024-03-02, so these two records fall
    // on different shown days.
    settings.Clock.OffsetAt = [](std::int64_t) -> std::int64_t { return 8 * 3600; };
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"date:2024-03-02", {1, 2}},
        {"time:00:00..00:59", {1}},
        {"time:23:59:59", {0}},
        {"after:\"2024-03-02 09:30\"", {2}},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        settings.SearchText = text;
        EXPECT_EQ(Shown(log, settings), shown);
    }
}

// The machine's zone: typed days, times and moments are its wall clock, across the change to
// summer time and the local midnights, whether typed as terms or as the smart search.
TEST(SearchExpression, TheMachinesZoneAcrossSummerTimeAndMidnight)
{
    // Set before the local clock is taken and kept to the end of the test, so that the result does
    // not depend on the zone of the machine that runs it.
    const TZoneGuard zone(NewYorkZone);
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, "#Fields: date time\n"
                               "2024-03-10 04:59:59\n"   // 0: 03-09 23:59:59 EST
                               "2024-03-10 05:00:00\n"   // 1: 03-10 00:00:00 EST
                               "2024-03-10 06:59:59\n"   // 2: 01:59:59 EST
                               "2024-03-10 07:00:00\n"   // 3: 03:00:00 EDT
                               "2024-03-11 03:59:59\n"   // 4: 03-10 23:59:59 EDT
                               "2024-03-11 04:00:00\n"   // 5: 03-11 00:00:00 EDT
                               "2024-11-03 05:30:00\n"   // 6: 11-03 01:30:00 EDT
                               "2024-11-03 06:30:00\n"   // 7: 11-03 01:30:00 EST, the hour again
                               "- 12:00:00\n"));         // 8: no date, no instant
    TFilterSettings settings;
    settings.Clock = TShownClock::Local();
    // The offset goes from -5 to -4 hours between records 2 and 3, so 06:59:59 shows as 01:59:59
    // and 07:00:00 as 03:00:00. A time of day matches each time the clock shows it: time:01:30
    // gives 6 and 7. A moment is one instant, so when: with the same hour and minute gives 6
    // alone. Record 8 has no date from which to find an offset, so 12:00:00 shows nothing.
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"date:2024-03-10", {1, 2, 3, 4}},
        {"2024-03-10", {1, 2, 3, 4}},
        {"date:2024-03-09,2024-03-11", {0, 5}},
        {"time:23:59:59", {0, 4}},
        {"23:59:59", {0, 4}},
        {"time:02:30", {}}, // a minute the change skips
        {"time:01:30", {6, 7}},
        {"time:03:00..03:00", {3}},
        {"after:\"2024-03-10 02:30\"", {3, 4, 5, 6, 7}}, // from the change on
        {"before:2024-03-10", {0}},
        {"when:2024-03-10..2024-03-10", {1, 2, 3, 4}},
        {"when:\"2024-11-03 01:30\"", {6}}, // the hour shown twice: the first
        {"2024-03-10 time:..00:59", {1}},
        {"12:00:00", {}},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        settings.SearchText = text;
        EXPECT_EQ(Shown(log, settings), shown);
    }
    // Without a zone no date is needed to read a time, so the text that found nothing above now
    // finds record 8 as it is written.
    settings.Clock = {}; // the log's own clock
    settings.SearchText = "12:00:00";
    EXPECT_EQ(Shown(log, settings), (std::vector<std::int32_t>{8}));
}

// Free text and the contains terms of the URL columns find the text the percent-escapes
// write, in the file's encoding, besides the bytes as written.
TEST(SearchExpression, DecodedUrlTextIsFoundAndTheRawBytesStill)
{
    const TTempFile folder("");
    const auto put = [&](const std::string& Name, std::string_view Bytes) {
        const std::string path = (folder.Folder() / Name).string();
        std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return path;
    };
    const std::string header = "#Fields: cs-uri-stem cs-uri-query cs(User-Agent) cs(Referer)\n";
    const std::string utf8 = put("a.log", header +
        "/%E6%96%B0%E9%97%BB/ - Mozilla/5.0 -\n"                  // 0: 新闻 escaped
        "/news/ q=%E6%96%B0%E9%97%BB+today Mozilla/5.0 -\n"       // 1: in the query
        "/a.html - Mozilla/5.0 http://x.cn/%E6%96%B0%E9%97%BB\n"  // 2: in the referer
        "/\xE6\x96\xB0\xE9\x97\xBB/ - Mozilla/5.0 -\n"            // 3: 新闻 as bytes
        "/%E6%96%B0%FF/ - Mozilla/5.0 -\n"                        // 4: no text: stays escaped
        "/x - %E6%96%B0%E9%97%BB -\n");                           // 5: a user agent is no URL
    // The escaped URI is plain ASCII. The raw bytes in the referer are the only others in this
    // file, so they are what its encoding can be told from; the assertion on record 6 below checks
    // that it was.
    const std::string gb = put("b.log", header +
        "/%D0%C2%CE%C5/ - Mozilla/5.0 /\xD6\xD0\n");              // 6: 新闻 escaped in GB18030
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFiles(std::vector<std::string>{utf8, gb}));
    ASSERT_EQ(log.EncodingOf(6), TTextEncoding::Gb18030);
    // Decoded text and written bytes are both searched. Typing %E6%96%B0 finds the five records
    // that hold these escapes, among them the user agent of record 5, but not record 3, which
    // holds the characters as bytes. Record 4 ends in %FF, which is not valid UTF-8, so it is
    // found by its escapes alone.
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"新闻", {0, 1, 2, 3, 6}},
        {"新闻 today", {1}}, // the + of a query is a blank
        {"新闻/|", {0, 3, 6}},  // across the end of the URI in the record text
        {"uri:新闻", {0, 3, 6}},
        {"query:新闻", {1}},
        {"referer:新闻", {2}},
        {"ua:新闻", {}},
        {"-uri:新闻", {1, 2, 4, 5}},
        {"uri:新闻 OR uri:%FF", {0, 3, 4, 6}},
        {"uri:=/新闻/", {3}}, // the exact value is the bytes as written
        {"%E6%96%B0", {0, 1, 2, 4, 5}},
        {"uri:%d0%c2", {6}},
        {"uri:/news/ 新闻", {1}}, // a bare word among terms
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Shown(log, text), shown);
    }
}

TEST(SearchExpression, AddressesSubnetsAndPrefixes)
{
    struct TCase {
        const char* Block;
        const char* Address;
        bool Contains;
    };
    // A prefix stops at whole groups, so 10.2 does not contain 10.20.0.1. In 2001:db8::/33 the
    // 33rd bit is the top bit of the third group: 0 in 7fff, 1 in 8000. With /31 the last bit is
    // free, which joins 40 and 41 and leaves out 42.
    const TCase cases[] = {
        {"10.20.0.0/16", "10.20.255.1", true},
        {"10.20.0.0/16", "10.21.0.1", false},
        {"10.20.7.9/16", "10.20.0.1", true}, // host bits of a subnet are ignored
        {"0.0.0.0/0", "1.2.3.4", true},
        {"0.0.0.0/0", "::1", false},
        {"10.20.30.40/31", "10.20.30.41", true},
        {"10.20.30.40/31", "10.20.30.42", false},
        {"2001:db8::/33", "2001:db8:7fff::1", true},
        {"2001:db8::/33", "2001:db8:8000::1", false},
        {"2001:db8:", "2001:0db8:ffff::", true},
        {"10.", "10.255.0.0", true},
        {"10.2", "10.20.0.1", false},
        {"1.2.3.4", "::FFFF:1.2.3.4", true},
        {"1.2.3.4", "01.002.3.4", true},
        {"1.2.3.4", "1.2.3.4.5", false},
        {"::/0", "::ffff:1.2.3.4", false}, // read as the IPv4 client it is
        {"::/0", "fe80::1%5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Block << " " << c.Address);
        const std::optional<TAddressBlock> block = ParseAddressBlock(c.Block);
        // Ends the test on a block that does not parse, since the optional is dereferenced below.
        ASSERT_TRUE(block);
        const std::optional<TIpAddress> address = ParseIpAddress(c.Address);
        // An address that does not parse counts as not contained, so a false in the table covers
        // both outcomes.
        EXPECT_EQ(address && block->Contains(*address), c.Contains);
    }
    // Refused in turn: a dot after a full address, an empty group, a number above 255, a slash
    // without a length, a length above 128, letters that are no address, and a second "::".
    for (const char* bad : {"10.20.30.40.", "10..", "256.1.1.1/8", "1.2.3.4/", "2001:db8::1/129", "a.b", "::1::"})
        EXPECT_FALSE(ParseAddressBlock(bad)) << bad;
}

} // namespace
