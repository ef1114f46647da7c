// SPDX-License-Identifier: MIT
#include "LogSources.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Records cost 72 bytes a line; IIS lines run 200 to 400 bytes, so the records add about a
// third to the text, and the record array grows in steps of a half.
constexpr double RecordShare = 0.35;
// bzip2, xz and zstd say nothing cheap about the size they unpack to; logs shrink about
// ten times.
constexpr std::uint64_t GuessedRatio = 10;

std::uint64_t NeededFor(const TLogSource& Source)
{
    return Source.ExpectedBytes + static_cast<std::uint64_t>(static_cast<double>(Source.ExpectedBytes) * RecordShare);
}

std::function<std::uint64_t()>& MemoryProbe()
{
    static std::function<std::uint64_t()> probe;
    return probe;
}

std::uint64_t MemAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (meminfo >> key >> value) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
            return value * 1024;
    }
    return std::numeric_limits<std::uint64_t>::max(); // not told: do not refuse a load for it
}

TCompression CompressionOf(const unsigned char* Head, std::size_t Size)
{
    const auto startsWith = [&](std::initializer_list<unsigned char> Magic) {
        return Size >= Magic.size() && std::equal(Magic.begin(), Magic.end(), Head);
    };
    if (startsWith({0x1F, 0x8B}) || startsWith({'B', 'Z', 'h'}) || startsWith({0xFD, '7', 'z', 'X', 'Z', 0x00}) ||
        startsWith({0x28, 0xB5, 0x2F, 0xFD}))
        return TCompression::cmStream;
    if (startsWith({'P', 'K', 3, 4}) || startsWith({'P', 'K', 5, 6}))
        return TCompression::cmZip;
    return TCompression::cmNone;
}

TLoadFailure FailureOf(const std::string& Path, int Error) { return {Path, std::strerror(Error), Error, false}; }

// The uncompressed size a gzip file's trailer gives: that of its last member, modulo 4 GiB.
std::uint64_t GzipTrailerSize(int Fd, std::uint64_t DiskBytes)
{
    unsigned char trailer[4];
    if (DiskBytes < 18 || ::pread(Fd, trailer, 4, static_cast<off_t>(DiskBytes - 4)) != 4)
        return 0;
    return std::uint64_t{trailer[0]} | std::uint64_t{trailer[1]} << 8 | std::uint64_t{trailer[2]} << 16 |
           std::uint64_t{trailer[3]} << 24;
}

// The file entries of a zip archive with their sizes, in name order; false with the cause
// when the archive cannot be listed.
bool ListZip(TLogSource& Source, std::string& Cause)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), Source.Path.c_str(), 1 << 16) != ARCHIVE_OK) {
        Cause = archive_error_string(reader.get());
        return false;
    }
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (archive_entry_filetype(entry) == AE_IFREG) {
            const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
            entries.emplace_back(archive_entry_pathname(entry), static_cast<std::uint64_t>(std::max<la_int64_t>(size, 0)));
        }
        archive_read_data_skip(reader.get());
    }
    if (status != ARCHIVE_EOF) {
        Cause = archive_error_string(reader.get()) != nullptr ? archive_error_string(reader.get()) : "broken archive";
        return false;
    }
    std::sort(entries.begin(), entries.end());
    for (auto& [name, size] : entries) {
        Source.Entries.push_back(std::move(name));
        Source.EntryBytes.push_back(size);
        Source.ExpectedBytes += size;
    }
    return true;
}

// Sniffs one file and works out its text size; false with a failure when it cannot be read.
bool DescribeFile(TLogSource& Source, TLoadFailure& Failure)
{
    struct stat info {};
    if (::stat(Source.Path.c_str(), &info) != 0) {
        Failure = FailureOf(Source.Path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) // a pipe or a device is read as it comes, never opened twice
        return true;
    const int fd = ::open(Source.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Failure = FailureOf(Source.Path, errno);
        return false;
    }
    Source.DiskBytes = static_cast<std::uint64_t>(info.st_size);
    unsigned char head[6] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    Source.Compression = CompressionOf(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    switch (Source.Compression) {
    case TCompression::cmNone:
        Source.ExpectedBytes = Source.DiskBytes;
        break;
    case TCompression::cmStream:
        Source.ExpectedBytes = head[0] == 0x1F ? std::max(GzipTrailerSize(fd, Source.DiskBytes), Source.DiskBytes)
                                               : Source.DiskBytes * GuessedRatio;
        break;
    case TCompression::cmZip:
        break;
    }
    ::close(fd);
    std::string cause;
    if (Source.Compression == TCompression::cmZip && !ListZip(Source, cause)) {
        Failure = {Source.Path, cause, 0, false};
        return false;
    }
    return true;
}

void ListFolder(const std::string& Folder, std::vector<std::string>& Files, std::vector<TLoadFailure>& Failures)
{
    std::error_code error;
    fs::recursive_directory_iterator it(Folder, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && HasLogFileName(it->path().filename().string()))
            Files.push_back(it->path().string());
    }
    if (error)
        Failures.push_back({Folder, error.message(), error.value(), false});
}

} // namespace

bool HasLogFileName(const std::string& Name)
{
    std::string lower(Name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char Ch) { return Ch >= 'A' && Ch <= 'Z' ? static_cast<char>(Ch - 'A' + 'a') : Ch; });
    for (const std::string_view extension : {".log", ".gz", ".bz2", ".xz", ".zst", ".zip"})
        if (lower.size() > extension.size() && lower.ends_with(extension))
            return true;
    return false;
}

std::uint64_t AvailableMemory() { return MemoryProbe() ? MemoryProbe()() : MemAvailable(); }

void SetAvailableMemoryProbe(std::function<std::uint64_t()> Probe) { MemoryProbe() = std::move(Probe); }

TLoadPlan PlanLoad(const std::vector<std::string>& Paths)
{
    TLoadPlan plan;
    std::vector<std::string> files;
    for (const std::string& path : Paths) {
        std::error_code error;
        if (fs::is_directory(path, error))
            ListFolder(path, files, plan.Failures);
        else
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    for (const std::string& file : files) {
        TLogSource source;
        source.Path = file;
        TLoadFailure failure;
        if (DescribeFile(source, failure)) {
            plan.NeededBytes += NeededFor(source);
            plan.Sources.push_back(std::move(source));
        } else {
            plan.Failures.push_back(std::move(failure));
        }
    }
    std::stable_sort(plan.Failures.begin(), plan.Failures.end(),
                     [](const TLoadFailure& A, const TLoadFailure& B) { return A.FileName < B.FileName; });
    plan.AvailableBytes = AvailableMemory();
    return plan;
}

TLoadPlan NewestThatFit(const TLoadPlan& Plan)
{
    TLoadPlan newest;
    newest.Failures = Plan.Failures;
    newest.AvailableBytes = Plan.AvailableBytes;
    auto first = Plan.Sources.end();
    while (first != Plan.Sources.begin()) {
        const std::uint64_t needed = NeededFor(*(first - 1));
        if (newest.NeededBytes + needed > Plan.AvailableBytes)
            break;
        newest.NeededBytes += needed;
        --first;
    }
    newest.Sources.assign(first, Plan.Sources.end());
    return newest;
}
