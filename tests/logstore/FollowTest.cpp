// SPDX-License-Identifier: MIT
// A store that follows its files: appended complete lines become records numbered on from
// the end, nothing in memory moves, and a file that shrinks, is replaced or goes away is
// handled without showing a line twice.
#include "filtering/FilterEngine.h"
#include "support/LogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

namespace {

constexpr std::string_view Header = "#Software: Microsoft Internet Information Services 10.0\n"
                                    "#Fields: cs-uri-stem sc-status\n";

void Append(const std::string& Path, std::string_view Bytes)
{
    std::ofstream(Path, std::ios::binary | std::ios::app).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// The stems of the records from First on, each with its file's index.
std::vector<std::string> StemsFrom(const TWebLog& Log, std::int32_t First)
{
    std::vector<std::string> stems;
    for (std::int32_t i = First; i < Log.Count(); ++i)
        stems.push_back(FieldOf(Log, i, colUriStem) + "@" + std::to_string(Log.FileIndexOf(i)));
    return stems;
}

std::vector<TFollowNote::TKind> Kinds(const std::vector<TFollowNote>& Notes)
{
    std::vector<TFollowNote::TKind> kinds;
    for (const TFollowNote& note : Notes)
        kinds.push_back(note.Kind);
    return kinds;
}

using TKind = TFollowNote::TKind;

// One file through every step a followed file can take, checked after each.
TEST(Follow, AFileGrowsShrinksIsReplacedAndGoes)
{
    TFolder dir;
    const std::string path = dir.Put("u_ex261215.log", std::string(Header) + "/a 200\n");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(path));
    ASSERT_TRUE(log.BeginFollowing());
    const TLogRecord* first = log.GetRecord(0);
    const std::string_view firstStem = first->Fields[colUriStem];

    struct TStep {
        const char* Name;
        std::function<void()> Write;
        std::vector<std::string> NewStems;
        std::vector<TKind> Notes;
    };
    const std::string copy = dir / "copy.log";
    const TStep steps[] = {
        {"a line, and half of the next: it waits", [&] { Append(path, "/b 200\n/c 4"); }, {"/b@0"}, {}},
        {"the rest of the half line", [&] { Append(path, "04\n"); }, {"/c@0"}, {}},
        {"nothing new", [] {}, {}, {}},
        {"a header block of a restarted worker, fields in another order",
         [&] { Append(path, std::string(Header.substr(0, Header.find('\n') + 1)) + "#Fields: sc-status cs-uri-stem\n404 /d\n"); },
         {"/d@0"}, {}},
        {"truncated and written anew: read again from the start",
         [&] { dir.Put("u_ex261215.log", std::string(Header) + "/e 200\n"); }, {"/e@0"}, {TKind::Reread}},
        {"replaced by a copy that goes on: goes on where it was",
         [&] {
             dir.Put("copy.log", std::string(Header) + "/e 200\n/f 200\n");
             ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
         },
         {"/f@0"}, {}},
        {"replaced by another file: read from its start",
         [&] {
             dir.Put("copy.log", "#Fields: cs-uri-stem\n/g\n");
             ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
         },
         {"/g@0"}, {TKind::Reread}},
        {"truncated and written past where reading was before it was looked at again",
         [&] { dir.Put("u_ex261215.log", "#Fields: cs-uri-stem\n/h\n/i\n"); }, {"/h@0", "/i@0"}, {TKind::Reread}},
        {"gone", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); }, {}, {TKind::Disappeared}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Write();
        const std::vector<TFollowNote> notes = log.ReadAppended();
        EXPECT_EQ(Kinds(notes), step.Notes);
        const std::int32_t before = log.Count();
        EXPECT_EQ(log.WaitingRecords(), static_cast<std::int32_t>(step.NewStems.size()));
        EXPECT_EQ(log.PublishAppended(), before);
        EXPECT_EQ(StemsFrom(log, before), step.NewStems);
        // Nothing that was handed out moved.
        EXPECT_EQ(log.GetRecord(0), first);
        EXPECT_EQ(log.GetRecord(0)->Fields[colUriStem].data(), firstStem.data());
    }
    EXPECT_EQ(FieldOf(log, 3, colStatus), "404");
    EXPECT_FALSE(log.AnyFollowed());
    EXPECT_EQ(log.Files().size(), 1u);
}

// Records of one file that grows after another file are numbered on from the end: the
// ranges tell each record's file, and the file filter finds them.
TEST(Follow, AppendedRecordsKeepTheirFile)
{
    TFolder dir;
    const std::string a = dir.Put("u_ex261214.log", std::string(Header) + "/a1 200\n");
    const std::string b = dir.Put("u_ex261215.log", std::string(Header) + "/b1 200\n");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFiles(std::vector<std::string>{a, b}));
    ASSERT_TRUE(log.BeginFollowing());
    Append(a, "/a2 200\n");
    Append(b, "/b2 200\n");
    log.ReadAppended();
    log.PublishAppended();
    Append(a, "/a3 200\n");
    log.ReadAppended();
    log.PublishAppended();
    EXPECT_EQ(StemsFrom(log, 0), (std::vector<std::string>{"/a1@0", "/b1@1", "/a2@0", "/b2@1", "/a3@0"}));

    // A new file of a followed folder becomes a file of the store, read from its start.
    const std::string c = dir.Put("u_ex261216.log", std::string(Header) + "/c1 200\n/c2 500\n");
    EXPECT_TRUE(log.AddFollowedFile(c));
    EXPECT_FALSE(log.AddFollowedFile(a));
    log.ReadAppended();
    log.PublishAppended();
    ASSERT_EQ(log.Files().size(), 3u);
    EXPECT_EQ(log.Files()[2].FileName, c);
    EXPECT_EQ(StemsFrom(log, 5), (std::vector<std::string>{"/c1@2", "/c2@2"}));

    TFilterEngine engine;
    TIntegerList rows;
    TFilterSettings onlyA;
    onlyA.OnlyFile = 0;
    engine.Run(log, onlyA, rows);
    EXPECT_EQ((std::vector<std::int32_t>(rows.Data(), rows.Data() + rows.Count())), (std::vector<std::int32_t>{0, 2, 4}));
}

// A load that ended on a line without its LF made a record of it: the rest of that line,
// when it comes, makes none.
TEST(Follow, TheRestOfALoadedHalfLineIsNotARecord)
{
    TFolder dir;
    const std::string path = dir.Put("u_ex261215.log", std::string(Header) + "/a 200\n/b 2");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(path));
    ASSERT_EQ(log.Count(), 2);
    ASSERT_TRUE(log.BeginFollowing());
    Append(path, "00\n/c 200\n");
    log.ReadAppended();
    log.PublishAppended();
    EXPECT_EQ(StemsFrom(log, 2), (std::vector<std::string>{"/c@0"}));
}

// A stray CR near a file's start is dropped from the loaded line in place; following must
// still know the file by its first bytes as written, and not read it again from its start.
TEST(Follow, ALoneCarriageReturnNearTheStartIsNoNewFile)
{
    for (const std::string_view first : {"/a\r 200\n", "\r#Fields: date\n/a 200\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(first)));
        TFolder dir;
        const std::string path = dir.Put("u_ex261215.log", std::string(Header) + std::string(first) + "/b 200\n");
        TWebLog log;
        ASSERT_TRUE(log.LoadFromFile(path));
        const std::int32_t loaded = log.Count();
        ASSERT_TRUE(log.BeginFollowing());
        Append(path, "/c 200\n");
        EXPECT_EQ(Kinds(log.ReadAppended()), std::vector<TKind>{}); // no "read again"
        log.PublishAppended();
        EXPECT_EQ(log.Count(), loaded + 1);
    }
}

// Following stopped and started again goes on where it was: what was read while it ran is
// not read again, and what was written meanwhile is.
TEST(Follow, StoppedAndStartedAgainGoesOnWhereItWas)
{
    TFolder dir;
    const std::string path = dir.Put("u_ex261215.log", std::string(Header) + "/a 200\n");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(path));
    ASSERT_TRUE(log.BeginFollowing());
    Append(path, "/b 200\n");
    log.ReadAppended();
    log.EndFollowing();
    Append(path, "/c 200\n");
    ASSERT_TRUE(log.BeginFollowing());
    log.ReadAppended();
    log.PublishAppended();
    EXPECT_EQ(StemsFrom(log, 0), (std::vector<std::string>{"/a@0", "/b@0", "/c@0"}));
}

// Real logs written in pieces of random sizes while they are followed give the records a
// load of the whole gives: header blocks, CRs, marks and wide lines alike.
TEST(Follow, ALogWrittenInPiecesGivesTheRecordsOfTheWhole)
{
    std::mt19937 random(21);
    std::int32_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PELORIN_TEST_DATA "/iis")) {
        if (entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.back() != '\n')
            bytes += '\n'; // a last line without its LF waits while following
        TFolder dir;
        TWebLog whole;
        whole.LoadFromFile(dir.Put("whole.log", bytes));

        // The load reads up to a line end; the rest comes in pieces.
        std::size_t done = bytes.find('\n', bytes.size() / 3) + 1;
        const std::string path = dir.Put("growing.log", bytes.substr(0, done));
        TWebLog growing;
        growing.LoadFromFile(path);
        ASSERT_TRUE(growing.BeginFollowing());
        while (done < bytes.size()) {
            const std::size_t piece = std::min<std::size_t>(bytes.size() - done, random() % 700 + 1);
            Append(path, std::string_view(bytes).substr(done, piece));
            done += piece;
            growing.ReadAppended();
        }
        growing.PublishAppended();
        ASSERT_EQ(growing.Count(), whole.Count());
        for (std::int32_t i = 0; i < whole.Count(); ++i)
            ASSERT_EQ(FieldsOf(growing, i), FieldsOf(whole, i)) << "record " << i;
        records += whole.Count();
    }
    EXPECT_GT(records, 100);
}

} // namespace
