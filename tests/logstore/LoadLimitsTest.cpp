// SPDX-License-Identifier: MIT
// Loads at the limits: files over 4 GiB, and memory running out half-way.
#include "logstore/RecordEstimate.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Over 4 GiB through a pipe: offsets past 32 bits, a buffer that grows as it reads, and a
// line too long for 16-bit field offsets. A pipe keeps the bytes out of the page cache.
TEST(LoadLimits, FileOver4GiB)
{
    TTempFile folder("");
    const std::string fifo = (folder.Folder() / "big.log").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    constexpr std::uint64_t bigField = (std::uint64_t{4} << 30) + 12345;

    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
        const auto writeAll = [fd](const char* Data, std::size_t Size) {
            while (Size > 0) {
                const ssize_t n = ::write(fd, Data, Size);
                if (n <= 0)
                    return;
                Data += n;
                Size -= static_cast<std::size_t>(n);
            }
        };
        const std::string head = "#Fields: date cs-uri-stem\nd1 ";
        writeAll(head.data(), head.size());
        const std::string block(std::size_t{1} << 20, 'x');
        for (std::uint64_t left = bigField; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            writeAll(block.data(), n);
            left -= n;
        }
        const std::string tail = "\nd2 /after.gif\n";
        writeAll(tail.data(), tail.size());
        ::close(fd);
    });

    TWebLog log;
    const bool loaded = log.LoadFromFile(fifo);
    writer.join();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(log.Count(), 2);
    const std::string_view big = log.GetRecord(0)->Fields[colUriStem];
    EXPECT_EQ(big.size(), bigField);
    EXPECT_EQ(big.substr(0, 3), "xxx");
    EXPECT_EQ(big.substr(big.size() - 3), "xxx");
    EXPECT_EQ(FieldOf(log, 1, colDate), "d2");
    EXPECT_EQ(FieldOf(log, 1, colUriStem), "/after.gif");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressLimitWorks = false; // the sanitizer reserves terabytes of shadow memory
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

// In a child with a limited address space: loads Path and exits 0 when the load failed with
// the out-of-memory error, kept at least MinRecords records, and every kept record is whole.
[[noreturn]] void LoadUnderLimit(const std::string& Path, std::size_t Headroom, std::int32_t MinRecords)
{
    const rlimit limit{AddressSpaceInUse() + Headroom, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    TWebLog log;
    try {
        log.LoadFromFile(Path);
        std::_Exit(2);
    } catch (const EWebLogError& error) {
        if (std::string(error.what()) != "内存不足，日志文件未能完整载入: " + Path)
            std::_Exit(3);
    }
    if (log.Count() < MinRecords)
        std::_Exit(4);
    for (std::int32_t i = 0; i < log.Count(); ++i)
        if (log.GetRecord(i)->Fields[colDate].substr(0, 1) != "d")
            std::_Exit(5);
    std::_Exit(0);
}

TEST(LoadLimitsDeathTest, RunningOutOfMemoryIsAnErrorAndKeepsWholeRecords)
{
    if (!AddressLimitWorks)
        GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    // A few megabytes of long lines, so that the first guess of the record count is low,
    // then millions of short lines whose records outgrow the limit.
    std::string text = "#Fields: date cs-uri-stem\n";
    const std::string longLine = "d " + std::string(1000, 'u') + "\n";
    while (text.size() < (std::size_t{5} << 20))
        text += longLine;
    const std::size_t longPart = text.size();
    while (text.size() < longPart + (std::size_t{24} << 20))
        text += "d\n";
    TTempFile file(text);

    // The text itself does not fit.
    EXPECT_EXIT(LoadUnderLimit(file.Path(), std::size_t{8} << 20, 0), testing::ExitedWithCode(0), "");
    // The text fits, the records run out of room on the way.
    EXPECT_EXIT(LoadUnderLimit(file.Path(), text.size() + (std::size_t{64} << 20), 1000),
                testing::ExitedWithCode(0), "");
}

// The guess of the record count never exceeds what the text can hold, and lines that
// cannot be records do not count.
TEST(LoadLimits, RecordEstimateCountsOnlyRecordLinesAndFitsTheText)
{
    constexpr std::size_t GiB = std::size_t{1} << 30;
    std::string records;
    while (records.size() < 100000)
        records += "2026-01-01 00:00:00 /a.html\n"; // 28 bytes a line
    const std::size_t recordLines = records.size() / 28;
    struct TCase {
        const char* Name;
        std::string Sample;
        std::size_t TextSize;
        std::size_t AtLeast, AtMost;
    };
    const TCase cases[] = {
        {"empty lines after a header", "#Fields: date\n" + std::string(100000, '\n'), GiB, 0, 64},
        {"CRLF-only lines", "#Fields: date\r\n" + std::string(100000, '\r') + "\r\n", GiB, 0, 64},
        {"directives", std::string(1000, '#') + "\n#Fields: date\n", GiB, 0, 64},
        {"the whole text", records, records.size(), recordLines, recordLines + 64},
        {"ten times the sample", records, records.size() * 10, recordLines * 10, recordLines * 11},
        {"short lines everywhere", std::string(50000, 'x') + "\n" + std::string(49999, '\n'), GiB, 0,
         (GiB - 100000) / 2 + 65},
        {"all short lines", [] {
             std::string s;
             while (s.size() < 100000)
                 s += "x\n";
             return s;
         }(), GiB, GiB / 2 - 1000, GiB / 2 + 65},
        {"no sample", "", 1000, 0, 64},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t estimate = EstimateRecords(c.Sample, c.TextSize);
        EXPECT_GE(estimate, c.AtLeast);
        EXPECT_LE(estimate, c.AtMost);
    }
}

// A header, a long run of empty lines and a record: the guess from the empty lines once
// asked for gigabytes of records and failed the load at once.
TEST(LoadLimitsDeathTest, EmptyLinesReserveNoRecords)
{
    if (!AddressLimitWorks)
        GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    const std::string text = "#Fields: date cs-uri-stem\n" + std::string(std::size_t{32} << 20, '\n') + "d /a\n";
    TTempFile file(text);
    const auto loadUnderLimit = [&] {
        const rlimit limit{AddressSpaceInUse() + text.size() + (std::size_t{256} << 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        TWebLog log;
        std::_Exit(log.LoadFromFile(file.Path()) && log.Count() == 1 ? 0 : 1);
    };
    EXPECT_EXIT(loadUnderLimit(), testing::ExitedWithCode(0), "");
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(file.Path()));
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/a");
}

} // namespace
