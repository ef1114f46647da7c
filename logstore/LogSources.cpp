// SPDX-License-Identifier: MIT
#include "LogSources.h"

#include "ByteInput.h"
#include "GzipReader.h"
#include "LineEnds.h"
#include "LogRecord.h"
#include "RecordEstimate.h"
#include "StreamReader.h"
#include "TextArena.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

// A deflate stream expands its length at most 1032 times: a gzip trailer that claims more
// is no size (the file is cut short, and its last four bytes are compressed data).
constexpr std::uint64_t MostDeflateRatio = 1032;
constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;
// What the plan decodes of a compressed file to learn its ratio and its lines: at least
// enough for a steady ratio (bzip2 decodes in blocks of up to 900 kB, so it needs more),
// and a hundredth of the file, so that a head unlike the rest weighs little, up to a cap.
// All the files of a plan together decode no more than SamplingBudget; the files after
// that are judged by the average of those before.
constexpr std::size_t GzipSample = std::size_t{256} << 10;
constexpr std::size_t StreamSample = std::size_t{4} << 20;
constexpr std::size_t LargestSample = std::size_t{32} << 20;
constexpr std::uint64_t SampledShare = 100;
constexpr std::size_t PlainSample = std::size_t{1} << 20;
constexpr std::uint64_t SamplingBudget = std::uint64_t{64} << 20;
// libarchive is handed small blocks while sampling, so that what it was given is close to
// what it decoded.
constexpr std::size_t SampleInputBlock = std::size_t{16} << 10;
// Without any sample: logs shrink about ten times, and IIS lines run about 300 bytes.
constexpr std::uint64_t GuessedRatio = 10;
constexpr std::uint64_t GuessedLineBytes = 300;
// What a file costs besides its text and records: its text object, its row in the file
// table, its name.
constexpr std::uint64_t PerFileBytes = 1024;
constexpr std::uint64_t HugePage = std::uint64_t{2} << 20;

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

TLoadFailure FailureOf(const std::string& Path, int Error)
{
    return {Path, std::strerror(Error), Error, false, TLoadFailureKind::lfUnreadable};
}

// The uncompressed size a gzip file's trailer gives: that of its last member, modulo 4 GiB.
std::uint64_t GzipTrailerSize(int Fd, std::uint64_t DiskBytes)
{
    unsigned char trailer[4];
    if (DiskBytes < 18 || ::pread(Fd, trailer, 4, static_cast<off_t>(DiskBytes - 4)) != 4)
        return 0;
    return std::uint64_t{trailer[0]} | std::uint64_t{trailer[1]} << 8 | std::uint64_t{trailer[2]} << 16 |
           std::uint64_t{trailer[3]} << 24;
}

// The head of a text and what it tells of the whole.
struct TTextSample {
    std::uint64_t TextBytes = 0;  // decoded
    std::uint64_t InputBytes = 0; // the compressed bytes they came from
    std::uint64_t Records = 0;    // record lines among them
    bool Whole = false;           // the file gave no more: TextBytes is all there is
};

// Averages of the compressed files sampled so far, for the files after the budget is spent.
class TSampling {
public:
    bool MaySample() const { return FDecoded < SamplingBudget; }
    void Add(const TTextSample& Sample, std::size_t Kind)
    {
        FDecoded += Sample.TextBytes;
        FTotals[Kind].TextBytes += Sample.TextBytes;
        FTotals[Kind].InputBytes += Sample.InputBytes;
        FTotals[Kind].Records += Sample.Records;
    }
    // A sample standing for what the sampled files of this kind were like.
    TTextSample Typical(std::size_t Kind) const
    {
        const TTextSample& total = FTotals[Kind];
        if (total.TextBytes == 0 || total.InputBytes == 0)
            return {GuessedRatio * GuessedLineBytes, GuessedLineBytes, 1, false};
        return {total.TextBytes, total.InputBytes, total.Records, false};
    }

private:
    std::uint64_t FDecoded = 0;
    TTextSample FTotals[2]; // gzip, the others
};

// Decodes the head of a compressed file: at least Least bytes of its text (all of a small
// one), then on until a hundredth of the file is decoded or Most bytes of text are.
TTextSample SampleStream(const std::string& Path, std::uint64_t DiskBytes, bool Gzip, std::size_t Least,
                         std::size_t Most)
{
    TTextSample sample;
    TFileInput file;
    if (!file.Open(Path))
        return sample;
    std::unique_ptr<TGzipReader> gzip;
    std::unique_ptr<TStreamReader> stream;
    TByteInput* reader = nullptr;
    if (Gzip)
        reader = (gzip = std::make_unique<TGzipReader>(file)).get();
    else
        reader = (stream = std::make_unique<TStreamReader>(file, SampleInputBlock)).get();
    const auto inputUsed = [&] { return Gzip ? gzip->InputUsed() : stream->InputGiven(); };
    constexpr std::size_t block = std::size_t{1} << 20;
    const auto text = std::make_unique_for_overwrite<char[]>(block);
    while (sample.TextBytes < Least || (sample.TextBytes < Most && inputUsed() < DiskBytes / SampledShare)) {
        std::size_t filled = 0; // a block at a time: its first lines tell directives from records
        ssize_t got = 0;
        while (filled < block && (got = reader->Read(text.get() + filled, block - filled)) > 0)
            filled += static_cast<std::size_t>(got);
        const std::string_view decoded(text.get(), filled);
        sample.Records += sample.TextBytes == 0 ? ExpectedRecords(decoded, filled) : CountLineEnds(text.get(), filled);
        sample.TextBytes += filled;
        if (got <= 0) {
            sample.Whole = true;
            break;
        }
    }
    sample.InputBytes = inputUsed();
    return sample;
}

// The text size of a compressed stream and its records: sampled, scaled by its ratio, and
// for gzip settled by the trailer where one of the sizes it may stand for is close.
void EstimateStream(TLogSource& Source, int Fd, bool Gzip, TSampling& Sampling)
{
    const std::size_t kind = Gzip ? 0 : 1;
    TTextSample sample;
    if (Sampling.MaySample()) {
        sample = SampleStream(Source.Path, Source.DiskBytes, Gzip, Gzip ? GzipSample : StreamSample, LargestSample);
        Sampling.Add(sample, kind);
    }
    if (!sample.Whole && (sample.TextBytes == 0 || sample.InputBytes == 0))
        sample = Sampling.Typical(kind);
    std::uint64_t text = sample.Whole ? sample.TextBytes
                                      : static_cast<std::uint64_t>(static_cast<double>(Source.DiskBytes) *
                                                                   static_cast<double>(sample.TextBytes) /
                                                                   static_cast<double>(sample.InputBytes));
    if (Gzip && !sample.Whole) {
        const std::uint64_t trailer = GzipTrailerSize(Fd, Source.DiskBytes);
        const std::uint64_t most = Source.DiskBytes * MostDeflateRatio;
        if (trailer <= most) {
            // The sizes the trailer may stand for: trailer + k * 4 GiB; the one nearest the
            // estimate, when it is near enough to be the same file (several members, or a
            // head unlike the rest, leave it far).
            const double k = std::max(0.0, std::round((static_cast<double>(text) - static_cast<double>(trailer)) /
                                                      static_cast<double>(FourGiB)));
            const std::uint64_t candidate = trailer + static_cast<std::uint64_t>(k) * FourGiB;
            if (candidate <= most && candidate * 2 >= text && candidate <= text * 2)
                text = candidate;
        }
    }
    Source.ExpectedBytes = text;
    Source.ExpectedRecords = sample.TextBytes == 0 ? 0
                                                   : static_cast<std::uint64_t>(static_cast<double>(text) *
                                                                                static_cast<double>(sample.Records) /
                                                                                static_cast<double>(sample.TextBytes));
}

// The records of a plain file, from its first megabyte.
void EstimatePlain(TLogSource& Source, int Fd)
{
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(Source.DiskBytes, PlainSample)), '\0');
    const ssize_t got = ::pread(Fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    Source.ExpectedRecords = ExpectedRecords(head, Source.ExpectedBytes);
}

// The file entries of a zip archive with their sizes, in name order, and their records as
// the first entry's head tells; false with the cause when the archive cannot be listed.
bool ListZip(TLogSource& Source, std::string& Cause)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), Source.Path.c_str(), 1 << 16) != ARCHIVE_OK) {
        Cause = archive_error_string(reader.get());
        return false;
    }
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    std::string head;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (archive_entry_filetype(entry) == AE_IFREG) {
            const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
            entries.emplace_back(archive_entry_pathname(entry), static_cast<std::uint64_t>(std::max<la_int64_t>(size, 0)));
            if (head.empty() && size > 0) {
                head.resize(static_cast<std::size_t>(std::min<la_int64_t>(size, GzipSample)));
                const la_ssize_t got = archive_read_data(reader.get(), head.data(), head.size());
                head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            }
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
    const auto* first = reinterpret_cast<const unsigned char*>(head.data());
    if (CompressionOf(first, head.size()) != TCompression::cmNone) { // compressed entries: a guess
        Source.ExpectedBytes *= GuessedRatio;
        Source.ExpectedRecords = Source.ExpectedBytes / GuessedLineBytes;
    } else {
        Source.ExpectedRecords = ExpectedRecords(head, Source.ExpectedBytes);
    }
    return true;
}

using TFileId = std::pair<dev_t, ino_t>;

// Sniffs one file and works out its text size; false with a failure when it cannot be read,
// and false without one when it is a file already in the plan.
bool DescribeFile(TLogSource& Source, TLoadFailure& Failure, std::set<TFileId>& Seen, TSampling& Sampling)
{
    struct stat info {};
    if (::stat(Source.Path.c_str(), &info) != 0) {
        Failure = FailureOf(Source.Path, errno);
        return false;
    }
    if (!Seen.insert({info.st_dev, info.st_ino}).second) {
        Failure = {};
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        if (Source.FromFolder) {
            Failure = {Source.Path, "not a regular file", 0, false, TLoadFailureKind::lfNotRegular};
            return false;
        }
        return true; // a pipe or a device is read as it comes, never opened twice
    }
    // Without blocking: a file that says it is empty may be one that never ends (/proc/kmsg).
    const int fd = ::open(Source.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Failure = FailureOf(Source.Path, errno);
        return false;
    }
    Source.DiskBytes = static_cast<std::uint64_t>(info.st_size);
    if (Source.DiskBytes == 0) { // nothing to sniff, and nothing read here
        ::close(fd);
        return true;
    }
    unsigned char head[8] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    Source.Compression = CompressionOf(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    switch (Source.Compression) {
    case TCompression::cmNone:
        Source.ExpectedBytes = Source.DiskBytes;
        EstimatePlain(Source, fd);
        break;
    case TCompression::cmStream:
        EstimateStream(Source, fd, head[0] == 0x1F, Sampling);
        break;
    case TCompression::cmZip:
        break;
    }
    ::close(fd);
    std::string cause;
    if (Source.Compression == TCompression::cmZip && !ListZip(Source, cause)) {
        Failure = {Source.Path, cause, 0, false, TLoadFailureKind::lfDamaged};
        return false;
    }
    return true;
}

struct TListedFile {
    std::string Path;
    bool FromFolder;
};

// The log files below Root. A folder that cannot be listed is named and the others are
// listed all the same. Real subfolders come first; symbolic links to folders are followed
// after them, each folder once (Seen), so a link back up the tree ends nowhere.
void ListFolder(const std::string& Root, std::vector<TListedFile>& Files, std::vector<TLoadFailure>& Failures)
{
    std::set<TFileId> seen;
    struct stat info {};
    if (::stat(Root.c_str(), &info) == 0)
        seen.insert({info.st_dev, info.st_ino});
    std::vector<std::string> folders{Root};
    std::vector<std::string> links;
    std::size_t nextLink = 0;
    while (!folders.empty() || nextLink < links.size()) {
        std::string folder;
        if (!folders.empty()) {
            folder = std::move(folders.back());
            folders.pop_back();
        } else {
            folder = links[nextLink++];
            if (::stat(folder.c_str(), &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second)
                continue;
        }
        std::error_code error;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
            entries.push_back(it->path());
        if (error)
            Failures.push_back(FailureOf(folder, error.value()));
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            const std::string path = entry.string();
            const bool isLog = HasLogFileName(entry.filename().string());
            if (::stat(path.c_str(), &info) != 0) { // a link to nothing
                if (isLog)
                    Failures.push_back(FailureOf(path, errno));
                continue;
            }
            struct stat own {};
            const bool linked = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
            if (S_ISDIR(info.st_mode)) {
                if (linked)
                    links.push_back(path);
                else if (seen.insert({info.st_dev, info.st_ino}).second)
                    folders.push_back(path);
            } else if (isLog) {
                Files.push_back({path, true});
            }
        }
    }
}

std::uint64_t TextCost(std::uint64_t Bytes)
{
    // Texts up to a quarter of an arena chunk share it; larger ones have huge pages of their own.
    if (Bytes + 64 <= TTextArena::ChunkBytes / 4)
        return Bytes + 128;
    return (Bytes + 64 + HugePage - 1) / HugePage * HugePage;
}

} // namespace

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

std::uint64_t NeededFor(const TLogSource& Source)
{
    std::uint64_t text = 0;
    if (Source.Entries.empty()) {
        text = TextCost(Source.ExpectedBytes);
    } else { // each entry is a text of its own; compressed entries are scaled by the guess
        std::uint64_t stored = 0;
        for (const std::uint64_t bytes : Source.EntryBytes)
            stored += bytes;
        const double scale = stored > 0 ? static_cast<double>(Source.ExpectedBytes) / static_cast<double>(stored) : 1;
        for (const std::uint64_t bytes : Source.EntryBytes)
            text += TextCost(static_cast<std::uint64_t>(static_cast<double>(bytes) * scale)) + PerFileBytes;
    }
    return text + Source.ExpectedRecords * sizeof(TLogRecord) + PerFileBytes;
}

TLoadPlan PlanLoad(const std::vector<std::string>& Paths)
{
    TLoadPlan plan;
    std::vector<TListedFile> files;
    for (const std::string& path : Paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            ListFolder(path, files, plan.Failures);
            plan.Folders.push_back(path);
        } else
            files.push_back({path, false});
    }
    // In path order; a path both named and listed counts as named (it may be a pipe).
    std::sort(files.begin(), files.end(), [](const TListedFile& A, const TListedFile& B) {
        return A.Path != B.Path ? A.Path < B.Path : A.FromFolder < B.FromFolder;
    });
    files.erase(std::unique(files.begin(), files.end(),
                            [](const TListedFile& A, const TListedFile& B) { return A.Path == B.Path; }),
                files.end());

    std::set<TFileId> seen;
    TSampling sampling;
    for (const TListedFile& file : files) {
        TLogSource source;
        source.Path = file.Path;
        source.FromFolder = file.FromFolder;
        TLoadFailure failure;
        if (DescribeFile(source, failure, seen, sampling)) {
            plan.NeededBytes += NeededFor(source);
            plan.Sources.push_back(std::move(source));
        } else if (!failure.FileName.empty()) {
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
    newest.Folders = Plan.Folders;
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
