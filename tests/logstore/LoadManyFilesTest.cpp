// SPDX-License-Identifier: MIT
// Several files, folders and compressed logs loaded as one store, and the memory check
// that comes before a load.
#include "support/LogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The three logs hold 2, 1 and 3 records, which gives the first-record numbers expected below.
// Their field lists differ, so a map carried from one file to the next would show, and each path
// names the log it came from.
constexpr std::string_view LogA = "#Fields: date cs-uri-stem\n2026-01-01 /a1\n2026-01-01 /a2\n";
constexpr std::string_view LogB = "#Fields: time c-ip cs-uri-stem\n10:00:00 10.0.0.2 /b1\n";
constexpr std::string_view LogC = "#Software: Microsoft Internet Information Services 10.0\n"
                                  "#Fields: cs-uri-stem sc-status\n/c1 200\n/c2 404\n/c3 500\n";

std::vector<std::string> Column(const TWebLog& Log, int Column)
{
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < Log.Count(); ++i)
        texts.push_back(FieldOf(Log, i, Column));
    return texts;
}

// Each file of the store as "name[:entry]@first record", names relative to Root.
std::vector<std::string> FileTable(const TWebLog& Log, const std::string& Root)
{
    std::vector<std::string> table;
    for (const TLogFile& file : Log.Files()) {
        // The relative path is worked out without the file having to exist, which FailedFiles
        // needs for a missing one.
        std::string name = fs::relative(file.FileName, Root).string();
        // Only a log inside an archive such as zip has an entry name; a plain or gzip file is
        // listed by its file name alone.
        if (!file.EntryName.empty())
            name += ":" + file.EntryName;
        table.push_back(name + "@" + std::to_string(file.FirstRecord));
    }
    return table;
}

std::vector<std::string> FailedFiles(const TWebLog& Log, const std::string& Root)
{
    std::vector<std::string> names;
    for (const TLoadFailure& failure : Log.Failures()) {
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_FALSE(failure.Cause.empty()) << failure.FileName;
        names.push_back(fs::relative(failure.FileName, Root).string());
    }
    return names;
}

using TStrings = std::vector<std::string>;

// Files are sorted by path whatever order they are given in, and each one's first record is the
// sum of the counts before it: in the folder case 0, then 2, then 2 + 3 = 5. A file reached by two
// routes loads once, at its sorted place.
TEST(LoadManyFiles, FilesAndFoldersLoadInPathOrderWithRecordNumbersRunningOn)
{
    TFolder dir;
    dir.Put("c.log", LogC);
    dir.Put("a.log", LogA);
    dir.Put("sites/W3SVC2/u_ex160102.log", LogB);
    dir.Put("sites/W3SVC1/u_ex160102.log", LogC);
    dir.Put("sites/W3SVC1/u_ex160101.log", LogA);
    dir.Put("sites/W3SVC1/readme.txt", "not a log: left out of a folder\n");
    struct TCase {
        const char* Name;
        TStrings Paths;
        TStrings Files;
        TStrings Uris;
    };
    const TCase cases[] = {
        {"files given out of order", {dir / "c.log", dir / "a.log"}, {"a.log@0", "c.log@2"},
         {"/a1", "/a2", "/c1", "/c2", "/c3"}},
        {"a folder and its subfolders",
         {dir / "sites"},
         {"sites/W3SVC1/u_ex160101.log@0", "sites/W3SVC1/u_ex160102.log@2", "sites/W3SVC2/u_ex160102.log@5"},
         {"/a1", "/a2", "/c1", "/c2", "/c3", "/b1"}},
        {"a file named twice, and inside a folder named too",
         {dir / "sites/W3SVC2", dir / "sites/W3SVC2/u_ex160102.log", dir / "a.log"},
         {"a.log@0", "sites/W3SVC2/u_ex160102.log@2"},
         {"/a1", "/a2", "/b1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWebLog log;
        EXPECT_TRUE(log.LoadFromFiles(c.Paths));
        EXPECT_EQ(FileTable(log, dir / ""), c.Files);
        EXPECT_EQ(Column(log, colUriStem), c.Uris);
        EXPECT_TRUE(log.Failures().empty());
    }
}

TEST(LoadManyFiles, EachFileIsReadByItsOwnHeaders)
{
    TFolder dir;
    // The second file's data line comes before any fields directive of its own: the field
    // map of the first file must not reach into it, so it is no log and gives no record.
    const std::string first = dir.Put("1.log", LogB);
    // Read by the map of 1.log, this line would become a record with the date in the time column
    // and "/x" as the client address.
    const std::string second = dir.Put("2.log", "2026-01-03 /x\n");
    const std::string third = dir.Put("3.log", LogA);
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFiles(TStrings{first, second, third}));
    EXPECT_EQ(Column(log, colUriStem), (TStrings{"/b1", "/a1", "/a2"}));
    EXPECT_EQ(FieldOf(log, 0, colClientIP), "10.0.0.2");
    EXPECT_EQ(FieldOf(log, 1, colDate), "2026-01-01");
    EXPECT_EQ(DeclaredColumns(log), "11010100000000"); // the union of both directives
    // A file that gives no record gets no row and uses up no index, so record 2, the last one of
    // 3.log, belongs to file 1.
    EXPECT_EQ(FileTable(log, dir / ""), (TStrings{"1.log@0", "3.log@1"}));
    EXPECT_EQ(log.FileIndexOf(0), 0u);
    EXPECT_EQ(log.FileIndexOf(2), 1u);
}

// The packed file has no extension, so its format has to be recognised from its content. Gzip
// members joined end to end count as one text and one file, in which a.log's own fields directive
// takes over for the last two records. Each log in a zip is a file of its own, sorted by entry
// name, and the text file in it yields neither a record nor a failure.
TEST(LoadManyFiles, CompressedLogsLoadLikeTheirPlainText)
{
    struct TCase {
        const char* Name;
        std::string Make; // shell command that makes "packed" from a.log, b.log and c.log
        TStrings Files;
        TStrings Uris;
    };
    const TCase cases[] = {
        {"gzip", "gzip -c c.log > packed", {"packed@0"}, {"/c1", "/c2", "/c3"}},
        {"bzip2", "bzip2 -c c.log > packed", {"packed@0"}, {"/c1", "/c2", "/c3"}},
        {"xz", "xz -c c.log > packed", {"packed@0"}, {"/c1", "/c2", "/c3"}},
        {"zstd", "zstd -q -c c.log > packed", {"packed@0"}, {"/c1", "/c2", "/c3"}},
        {"gzip of several members", "gzip -c c.log > packed && gzip -c a.log >> packed", {"packed@0"},
         {"/c1", "/c2", "/c3", "/a1", "/a2"}},
        {"zip of two logs and a text file, entries in name order",
         "zip -q packed.zip c.log notes.txt a.log && mv packed.zip packed",
         {"packed:a.log@0", "packed:c.log@2"},
         {"/a1", "/a2", "/c1", "/c2", "/c3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolder dir;
        dir.Put("a.log", LogA);
        dir.Put("c.log", LogC);
        dir.Put("notes.txt", "These logs are kept for a year.\n");
        dir.Run(c.Make);
        TWebLog log;
        EXPECT_TRUE(log.LoadFromFiles(TStrings{dir / "packed"}));
        EXPECT_EQ(FileTable(log, dir / ""), c.Files);
        EXPECT_EQ(Column(log, colUriStem), c.Uris);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.Failures().empty()) << log.Failures().front().Cause;
    }
}

// The result is true as long as records were loaded, even with five of the seven files failing, so
// a caller has to look at Failures() too. A bad header costs only the rest of its file: "/kept"
// stays, "/lost" does not.
TEST(LoadManyFiles, AFileThatCannotBeReadIsNamedAndTheOthersLoad)
{
    TFolder dir;
    dir.Put("a.log", LogA);
    dir.Put("c.log", LogC);
    dir.Put("bad-header.log", "#Fields: cs-uri-stem\n/kept\n#Fields:   \n/lost\n");
    dir.Put("not-gzip.log.gz", "\x1f\x8b this is no gzip stream at all");
    // The gzip stream breaks off in the middle, and the zip loses its central directory, which
    // stands at the end of an archive. Neither adds a record.
    dir.Run("gzip -c c.log | head -c 30 > cut.log.gz && zip -q whole.zip a.log && head -c 60 whole.zip > cut.zip");
    const TStrings paths = {dir / "a.log", dir / "missing.log", dir / "bad-header.log", dir / "not-gzip.log.gz",
                            dir / "cut.log.gz", dir / "cut.zip", dir / "c.log"};
    TWebLog log;
    EXPECT_TRUE(log.LoadFromFiles(paths));
    EXPECT_EQ(FailedFiles(log, dir / ""),
              (TStrings{"bad-header.log", "cut.log.gz", "cut.zip", "missing.log", "not-gzip.log.gz"}));
    EXPECT_EQ(Column(log, colUriStem), (TStrings{"/a1", "/a2", "/kept", "/c1", "/c2", "/c3"}));
    EXPECT_EQ(log.Failures().front().Cause, "无法解析日志标题: #Fields:   ");
    // Failures come in path order, not in the order given, which puts missing.log at index 3.
    EXPECT_EQ(log.Failures()[3].Error, ENOENT);
}

TEST(LoadManyFiles, EachFileHasItsOwnEncoding)
{
    TFolder dir;
    // D6 must be followed by a continuation byte in UTF-8 and D0 is none, so this file can only
    // pass as GB18030.
    const std::string gb = dir.Put("1-gb.log", "#Fields: cs-uri-stem\n/\xD6\xD0.html\n");
    const std::string utf8 = dir.Put("2-utf8.log", "#Fields: cs-uri-stem\n/\xE4\xB8\xAD.html\n");
    TWebLog log;
    // Given in reverse: the first file is the first by path, 1-gb.log, and its encoding is the one
    // Encoding() reports.
    ASSERT_TRUE(log.LoadFromFiles(TStrings{utf8, gb}));
    EXPECT_EQ(log.EncodingOf(0), TTextEncoding::Gb18030);
    EXPECT_EQ(log.EncodingOf(1), TTextEncoding::Utf8);
    EXPECT_EQ(log.Encoding(), TTextEncoding::Gb18030); // that of the first file
}

TEST(LoadManyFiles, ThePlanWeighsTheTextAgainstTheMemoryThereIs)
{
    TFolder dir;
    std::string big(LogC);
    for (int i = 0; i < 200; ++i)
        big += "/more 200\n";
    dir.Put("logs/u_ex160101.log", big);
    dir.Put("logs/u_ex160102.log", big);
    dir.Put("logs/u_ex160103.log", big);
    // gzip replaces the file with u_ex160103.log.gz, so the folder still holds three logs and the
    // packed one sorts last.
    dir.Run("gzip logs/u_ex160103.log");
    std::uint64_t available = 0;
    // The probe reads the variable by reference, so a later assignment changes the memory seen by
    // the next plan.
    SetAvailableMemoryProbe([&] { return available; });
    // Removes the probe on every way out, including a failed ASSERT. It is declared after the
    // variable and so destroyed before it, which keeps the probe from outliving what it refers to.
    struct TProbeReset {
        ~TProbeReset() { SetAvailableMemoryProbe({}); }
    } reset;

    available = 1u << 20;
    const TLoadPlan plan = PlanLoad({dir / "logs"});
    ASSERT_EQ(plan.Sources.size(), 3u);
    EXPECT_EQ(plan.Sources[2].ExpectedBytes, big.size()); // the gzip trailer tells the size
    EXPECT_TRUE(plan.Fits());

    // Two thirds of the need holds two of three equal logs but not all three; the 1 makes up for
    // what the integer division cuts off.
    available = plan.NeededBytes * 2 / 3 + 1;
    const TLoadPlan tight = PlanLoad({dir / "logs"});
    EXPECT_FALSE(tight.Fits());
    const TLoadPlan newest = NewestThatFit(tight);
    ASSERT_EQ(newest.Sources.size(), 2u);
    // The oldest log is the one dropped, and the two that remain keep their path order.
    EXPECT_EQ(fs::path(newest.Sources[0].Path).filename(), "u_ex160102.log");
    EXPECT_TRUE(newest.Fits());
    TWebLog log;
    EXPECT_TRUE(log.LoadFromFiles(newest));
    // Each text has the 3 records of LogC and 200 more, and the packed log counts in full.
    EXPECT_EQ(log.Count(), 2 * 203);
}

} // namespace
