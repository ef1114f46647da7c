// SPDX-License-Identifier: MIT
// The memory a load takes: what the plan expects, what many small files cost, and a load
// that would outgrow the memory there is.
#include "support/Gzip.h"
#include "support/LogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using TStrings = std::vector<std::string>;

// Puts in an answer for the memory available, for the life of a test.
class TAvailableMemory {
public:
    explicit TAvailableMemory(std::uint64_t Bytes)
    {
        SetAvailableMemoryProbe([Bytes] { return Bytes; });
    }
    ~TAvailableMemory() { SetAvailableMemoryProbe({}); }
    TAvailableMemory(const TAvailableMemory&) = delete;
    TAvailableMemory& operator=(const TAvailableMemory&) = delete;
};

std::string IisLines(int Lines, int First = 0)
{
    std::string text = "#Software: Microsoft Internet Information Services 10.0\n"
                       "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes cs(User-Agent)\n";
    for (int i = First; i < First + Lines; ++i)
        text += "2026-01-01 10:00:00 10.0." + std::to_string(i % 250) + ".1 GET /site/page" + std::to_string(i) +
                ".html 200 " + std::to_string(1000 + i) + " Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)\n";
    return text;
}

// A valid gzip file whose text is Units times Unit: the same compressed block written again
// and again (each one starts afresh after a full flush), so a text of gigabytes takes
// megabytes to write. Its trailer gives the size modulo 4 GiB, as gzip's does.
void WriteRepeatedGzip(const std::string& Path, const std::string& Unit, std::uint64_t Units)
{
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string block(deflateBound(&stream, static_cast<uLong>(Unit.size())) + 64, '\0');
    const auto deflateUnit = [&](std::string_view Text, int Flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
        stream.avail_in = static_cast<uInt>(Text.size());
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        deflate(&stream, Flush);
        return std::string(block.data(), block.size() - stream.avail_out);
    };
    const std::string unit = deflateUnit(Unit, Z_FULL_FLUSH);
    ASSERT_EQ(deflateUnit(Unit, Z_FULL_FLUSH), unit); // a full flush forgets what came before
    const std::string end = deflateUnit({}, Z_FINISH);
    deflateEnd(&stream);

    const uLong unitCrc = crc32(0, reinterpret_cast<const Bytef*>(Unit.data()), static_cast<uInt>(Unit.size()));
    uLong crc = 0;
    std::ofstream out(Path, std::ios::binary);
    out.write("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (std::uint64_t i = 0; i < Units; ++i) {
        out.write(unit.data(), static_cast<std::streamsize>(unit.size()));
        crc = crc32_combine(crc, unitCrc, static_cast<z_off_t>(Unit.size()));
    }
    out.write(end.data(), static_cast<std::streamsize>(end.size()));
    const std::uint64_t size = Units * Unit.size();
    const unsigned char trailer[8] = {
        static_cast<unsigned char>(crc),         static_cast<unsigned char>(crc >> 8),
        static_cast<unsigned char>(crc >> 16),   static_cast<unsigned char>(crc >> 24),
        static_cast<unsigned char>(size),        static_cast<unsigned char>(size >> 8),
        static_cast<unsigned char>(size >> 16),  static_cast<unsigned char>(size >> 24)};
    out.write(reinterpret_cast<const char*>(trailer), 8);
}

// The plan counts the text and the records (72 bytes a line), and tells a compressed text's
// size even where the gzip trailer cannot: within a fifth of what the load holds.
TEST(LoadMemory, ThePlanExpectsTheTextAndTheRecords)
{
    TFolder dir;
    std::string shortLines = "#Fields: cs-uri-stem\n";
    for (int i = 0; i < 2000000; ++i)
        shortLines += "/\n";
    const std::string iis = IisLines(20000);
    const std::string repeatedLine = "2026-01-01 10:00:00 /a.html 200\n"; // 32 bytes
    std::string unit = "#Fields: date time cs-uri-stem sc-status\n";
    while (unit.size() < (std::size_t{1} << 20))
        unit += repeatedLine;
    const std::string cut = GzipBytes(iis).substr(0, 120000);
    const std::string cutText = GunzipWhatThereIs(cut);

    struct TCase {
        const char* Name;
        std::string Path;
        double Text;
        double Records;
    };
    const TCase cases[] = {
        {"short lines", dir.Put("short.log", shortLines), 4e6, 2e6},
        {"IIS lines", dir.Put("iis.log", iis), static_cast<double>(iis.size()), 20000},
        {"IIS lines gzipped", dir.Put("iis.log.gz", GzipBytes(iis)), static_cast<double>(iis.size()), 20000},
        {"short lines gzipped", dir.Put("short.log.gz", GzipBytes(shortLines)), 4e6, 2e6},
        // 4.5 GiB of text: the trailer gives half a gigabyte.
        {"a gzip larger than 4 GiB", [&] {
             const std::string path = dir / "huge.log.gz";
             WriteRepeatedGzip(path, unit, 4608);
             return path;
         }(), 4608.0 * static_cast<double>(unit.size()), 4608.0 * static_cast<double>(unit.size()) / 32},
        // The last four bytes of a cut-short file are compressed data, not a size.
        {"a cut-short gzip", dir.Put("cut.log.gz", cut), static_cast<double>(cutText.size()),
         static_cast<double>(std::count(cutText.begin(), cutText.end(), '\n'))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoadPlan plan = PlanLoad({c.Path});
        ASSERT_EQ(plan.Sources.size(), 1u);
        const double needed = static_cast<double>(plan.NeededBytes);
        const double held = c.Text + c.Records * static_cast<double>(sizeof(TLogRecord));
        EXPECT_LT(std::abs(needed - held), held / 5) << "needed " << needed << ", held " << held;
    }
}

std::size_t MappingCount()
{
    std::ifstream maps("/proc/self/maps");
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(maps), {}, '\n'));
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A folder of many small daily logs is ordinary: their texts share pages, so they cost about
// their size, and the kernel's limit on mappings is never the limit on files.
TEST(LoadMemory, SmallFilesShareTheirPages)
{
    TFolder dir;
    for (int i = 0; i < 1000; ++i)
        dir.Put("logs/u_ex" + std::to_string(100000 + i) + ".log", IisLines(3, i));
    const std::size_t mappings = MappingCount();
    const std::size_t resident = ResidentBytes();
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFiles(TStrings{dir / "logs"}));
    EXPECT_EQ(log.Count(), 3000);
    EXPECT_LT(MappingCount(), mappings + 200); // a mapping a file would be 1000 more; the sanitizers map some of their own
    EXPECT_LT(ResidentBytes(), resident + (std::size_t{256} << 20));
}

// Past the memory there is, a load ends as memory running out ends it: with the message,
// and with the whole records read before.
TEST(LoadMemory, ALoadThatOutgrowsTheMemoryStopsAndKeepsWhatFits)
{
    TFolder dir;
    for (int day = 1; day <= 4; ++day)
        dir.Put("logs/u_ex16010" + std::to_string(day) + ".log", IisLines(10000, day * 10000));
    dir.Put("big.log", IisLines(40000));
    dir.Run("gzip -c big.log > big.log.gz");
    struct TCase {
        const char* Name;
        std::string Path;
    };
    const TCase cases[] = {
        {"a folder of plain logs", dir / "logs"},
        {"one plain log", dir / "big.log"},
        {"a gzipped log", dir / "big.log.gz"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAvailableMemory available(std::uint64_t{3} << 20);
        TWebLog log;
        std::string message;
        try {
            log.LoadFromFiles(TStrings{c.Path});
        } catch (const EWebLogError& error) {
            message = error.what();
        }
        EXPECT_EQ(message.substr(0, message.find(": ") + 2), "内存不足，日志文件未能完整载入: ");
        EXPECT_GT(log.Count(), 1000);
        EXPECT_LT(log.Count(), 40000);
        for (std::int32_t i = 0; i < log.Count(); ++i)
            ASSERT_EQ(FieldOf(log, i, colUserAgent), "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)") << i;
    }
}

} // namespace
