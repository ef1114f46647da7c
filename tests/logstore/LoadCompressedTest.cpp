// SPDX-License-Identifier: MIT
// Compressed logs and archives: each reads as its plain text would, and what is cut short,
// damaged, empty or packed twice is told apart.
#include "support/Gzip.h"
#include "support/LogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TStrings = std::vector<std::string>;

const std::string DataFolder = PELORIN_TEST_DATA;

// A log of Lines data lines, each of them different.
std::string ManyLines(int Lines)
{
    std::string text = "#Software: Microsoft Internet Information Services 10.0\n"
                       "#Fields: date time cs-uri-stem sc-status cs(User-Agent)\n";
    for (int i = 0; i < Lines; ++i)
        text += "2026-01-01 00:" + std::to_string(10 + i % 50) + ":00 /page/" + std::to_string(i * 7919 % 100003) +
                ".html 200 Mozilla/5.0+(agent+" + std::to_string(i) + ")\n";
    return text;
}

// Every field of every record, and the files' encodings: what a load gives, in one value.
TStrings Everything(const TWebLog& Log)
{
    TStrings all;
    for (std::int32_t i = 0; i < Log.Count(); ++i) {
        std::string line;
        for (const std::string& field : FieldsOf(Log, i))
            line += field + '\t';
        all.push_back(line);
    }
    for (const TLogFile& file : Log.Files())
        all.push_back("encoding " + std::to_string(static_cast<int>(file.Encoding)));
    return all;
}

// The files that failed, named relative to Root (an entry after a colon).
TStrings FailureNames(const TWebLog& Log, const fs::path& Root)
{
    TStrings names;
    for (const TLoadFailure& failure : Log.Failures())
        names.push_back(failure.FileName.substr(Root.string().size() + 1));
    return names;
}

// A log loaded from a file of its own: what a compressed copy must give.
TStrings PlainLoad(std::string_view Text)
{
    TWebLog log;
    LoadBytes(log, Text);
    return Everything(log);
}

// Reading a decoded text keeps the UTF-8 state a plain read keeps: a GB18030 log whose line
// starts with EF BB BF keeps the three bytes in both.
TEST(LoadCompressed, AGzippedLogParsesAsItsPlainText)
{
    const std::string plain = DataFolder + "/repro/gb18030-bom-line.log";
    TWebLog fromPlain;
    TWebLog fromGzip;
    ASSERT_TRUE(fromPlain.LoadFromFiles(TStrings{plain}));
    ASSERT_TRUE(fromGzip.LoadFromFiles(TStrings{plain + ".gz"}));
    EXPECT_EQ(FieldOf(fromPlain, 1, colUriStem), "\xEF\xBB\xBF\xA1");
    EXPECT_EQ(Everything(fromGzip), Everything(fromPlain));
}

// zcat writes what a cut-short gzip holds up to the cut; the store keeps the same records,
// and names the file as cut short, as it keeps a plain file's records before a failed read.
TEST(LoadCompressed, ACutShortGzipKeepsWhatWasDecoded)
{
    const std::string text = ManyLines(1257);
    const std::string packed = GzipBytes(text);
    const std::string cut = packed.substr(0, packed.size() * 2 / 3);
    TFolder dir;
    const std::string path = dir.Put("u_ex160101.log.gz", cut);
    TWebLog log;
    EXPECT_TRUE(log.LoadFromFiles(TStrings{path}));
    EXPECT_GT(log.Count(), 600);
    EXPECT_EQ(Everything(log), PlainLoad(GunzipWhatThereIs(cut)));
    ASSERT_EQ(log.Failures().size(), 1u);
    EXPECT_EQ(log.Failures()[0].FileName, path);
    EXPECT_EQ(log.Failures()[0].Kind, TLoadFailureKind::lfCutShort);
}

// A member whose data no longer matches its CRC-32 or its length is named as damaged; the
// records decoded from it stay, as from a cut-short file.
TEST(LoadCompressed, AGzipMemberThatFailsItsChecksIsNamedAndItsRecordsKept)
{
    const std::string text = ManyLines(20);
    const std::string stored = GzipBytes(text, 0); // stored blocks: the text lies in the file as it is
    struct TCase {
        const char* Name;
        std::size_t At;
        char Byte;
        const char* Status; // of record 0
    };
    const std::size_t status = stored.find(" 200 ") + 1;
    const TCase cases[] = {
        {"a status changed in a stored block", status, '5', "500"},
        {"a length that does not match", stored.size() - 1, static_cast<char>(stored.back() ^ 1), "200"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string damaged = stored;
        damaged[c.At] = c.Byte;
        TFolder dir;
        const std::string path = dir.Put("damaged.log.gz", damaged);
        TWebLog log;
        EXPECT_TRUE(log.LoadFromFiles(TStrings{path}));
        EXPECT_EQ(log.Count(), 20);
        EXPECT_EQ(FieldOf(log, 0, colStatus), c.Status);
        ASSERT_EQ(log.Failures().size(), 1u);
        EXPECT_EQ(log.Failures()[0].FileName, path);
        EXPECT_EQ(log.Failures()[0].Kind, TLoadFailureKind::lfDamaged);
    }
}

// gzip -dc, bzip2 -dc, xz -dc and zstd -dc take a compressed empty file as an empty text.
TEST(LoadCompressed, ACompressedEmptyLogIsAnEmptyLog)
{
    for (const char* make : {"gzip -c empty > packed", "bzip2 -c empty > packed", "xz -c empty > packed",
                             "zstd -q -c empty > packed", "zip -q packed.zip empty && mv packed.zip packed"}) {
        SCOPED_TRACE(make);
        TFolder dir;
        dir.Put("empty", "");
        dir.Run(make);
        TWebLog log;
        EXPECT_FALSE(log.LoadFromFiles(TStrings{dir / "packed"}));
        EXPECT_EQ(log.Count(), 0);
        EXPECT_EQ(FailureNames(log, dir.Path()), TStrings{});
    }
}

// A zip entry compressed once more is decoded once more, as a .gz of a .gz always was; an
// archive inside an archive is not read, and is named, so that a run of such files never
// ends in 0 records and no word.
TEST(LoadCompressed, ArchivesInsideArchives)
{
    struct TCase {
        const char* Name;
        std::string Make; // makes "packed" from a.log and c.log
        TStrings Uris;
        TStrings Failed;
    };
    const TCase cases[] = {
        {"a zip of gzipped logs",
         "gzip a.log c.log && zip -q packed.zip c.log.gz a.log.gz && mv packed.zip packed",
         {"/a1", "/a2", "/c1", "/c2"},
         {}},
        {"a zip of a zstd log and a plain one",
         "zstd -q --rm c.log && zip -q packed.zip c.log.zst a.log && mv packed.zip packed",
         {"/a1", "/a2", "/c1", "/c2"},
         {}},
        {"a zip inside a zip", "zip -q inner.zip a.log && zip -q packed.zip inner.zip c.log && mv packed.zip packed",
         {"/c1", "/c2"},
         {"packed:inner.zip"}},
        {"a gzip of a gzip", "gzip -c a.log | gzip -c > packed", {"/a1", "/a2"}, {}},
        {"a zip gzipped", "zip -q inner.zip a.log && gzip -c inner.zip > packed", {}, {"packed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolder dir;
        dir.Put("a.log", "#Fields: cs-uri-stem\n/a1\n/a2\n");
        dir.Put("c.log", "#Fields: cs-uri-stem\n/c1\n/c2\n");
        dir.Run(c.Make);
        TWebLog log;
        EXPECT_EQ(log.LoadFromFiles(TStrings{dir / "packed"}), !c.Uris.empty());
        TStrings uris;
        for (std::int32_t i = 0; i < log.Count(); ++i)
            uris.push_back(FieldOf(log, i, colUriStem));
        EXPECT_EQ(uris, c.Uris);
        EXPECT_EQ(FailureNames(log, dir.Path()), c.Failed);
        for (const TLoadFailure& failure : log.Failures())
            EXPECT_EQ(failure.Kind, TLoadFailureKind::lfNestedArchive);
    }
}

// A compressed text larger than the room its first guess gave goes on in larger regions;
// records parsed from one region keep pointing into it. Lines that cross from one region to
// the next, and a line longer than a region, read as they do from a plain file.
TEST(LoadCompressed, ATextLargerThanItsGuessGoesOnInAnotherRegion)
{
    std::string text = ManyLines(20000);
    text += "2026-01-02 00:00:00 /" + std::string(std::size_t{5} << 20, 'w') + " 200 long\n";
    const std::string more = ManyLines(20000);
    text += more.substr(more.find("2026")); // without its header
    text += "2026-01-03 00:00:00 /\xD6\xD0 404 gb18030\n";
    for (const char* make : {"gzip -c log > packed", "zstd -q -c log > packed"}) {
        SCOPED_TRACE(make);
        TFolder dir;
        dir.Put("log", text);
        dir.Run(make);
        TLoadPlan plan = PlanLoad({dir / "packed"});
        ASSERT_EQ(plan.Sources.size(), 1u);
        plan.Sources[0].ExpectedBytes = 1; // a guess far too small
        TWebLog log;
        EXPECT_TRUE(log.LoadFromFiles(plan));
        EXPECT_EQ(log.Count(), 40002);
        EXPECT_EQ(Everything(log), PlainLoad(text));
        EXPECT_TRUE(log.Failures().empty());
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool AddressLimitWorks = false; // the sanitizers reserve terabytes of shadow memory
#else
constexpr bool AddressLimitWorks = true;
#endif

std::size_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child with an address space far below the memory there is: exits 0 when Path loads
// whole.
[[noreturn]] void LoadWithLittleAddressSpace(const std::string& Path, std::int32_t Records)
{
    const rlimit limit{AddressSpaceInUse() + (std::size_t{256} << 20), RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    TWebLog log;
    try {
        log.LoadFromFiles(TStrings{Path});
    } catch (const EWebLogError&) {
        std::_Exit(2);
    }
    std::_Exit(log.Count() == Records && log.Failures().empty() ? 0 : 3);
}

// A compressed log takes the address space its text needs, not all the memory there is:
// an address-space limit (ulimit -v) below that must not fail every compressed file.
TEST(LoadCompressedDeathTest, ACompressedLogLoadsUnderAnAddressSpaceLimit)
{
    if (!AddressLimitWorks)
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    for (const char* make : {"gzip -c log > packed", "bzip2 -c log > packed", "xz -c log > packed",
                             "zstd -q -c log > packed", "zip -q packed.zip log && mv packed.zip packed"}) {
        SCOPED_TRACE(make);
        TFolder dir;
        dir.Put("log", ManyLines(1000));
        dir.Run(make);
        EXPECT_EXIT(LoadWithLittleAddressSpace(dir / "packed", 1000), testing::ExitedWithCode(0), "");
    }
}

} // namespace
