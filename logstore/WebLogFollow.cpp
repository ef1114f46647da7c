// SPDX-License-Identifier: MIT
// Following: the store takes in the lines appended to its files while they are written.
#include "WebLog.h"

#include "FollowedFile.h"
#include "LoadMessages.h"
#include "RequestKind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The records a followed store may grow to: the record array is reserved for them as address
// space (19 GiB of it), which costs memory only as records are written.
constexpr std::size_t MaxFollowedRecords = std::size_t{1} << 28;

bool StartsWithByteOrderMark(const char* Begin, const char* End)
{
    return End - Begin >= 3 && std::memcmp(Begin, "\xEF\xBB\xBF", 3) == 0;
}

// Reads up to Size bytes at Offset; the bytes read (fewer at the end of the file).
std::size_t ReadAt(int Fd, char* Into, std::size_t Size, std::uint64_t Offset)
{
    std::size_t done = 0;
    while (done < Size) {
        const ssize_t got = ::pread(Fd, Into + done, Size - done, static_cast<off_t>(Offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

struct TFd {
    int Fd;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

bool TWebLog::BeginFollowing()
{
    if (FFollowing)
        return true;
    constexpr auto maxRecords = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // The array moves here once, while nothing reads it, and never again.
    if (!FRecordPages.MoveIntoAddressSpace(MaxFollowedRecords * sizeof(TLogRecord)))
        return false;
    FRecordCapacity = std::min(FRecordPages.Capacity() / sizeof(TLogRecord), maxRecords);
    FRecordsFixed = true;
    FBudget.Reset(AvailableMemory());
    if (FFollowPrepared) { // started again: each file goes on where reading got to
        FFollowing = true;
        return true;
    }
    FReadyCount = FCount;
    FTailFile = FRanges.empty() ? -1 : FRanges.back().File;
    for (std::size_t i = 0; i < FFiles.size() && i < FFileEnds.size(); ++i) {
        const TFileEnd& end = FFileEnds[i];
        if (end.Start == nullptr)
            continue; // compressed, or its load ended early: complete as it is
        auto followed = std::make_unique<TFollowedFile>();
        followed->Path = FFiles[i].FileName;
        followed->File = static_cast<std::int32_t>(i);
        followed->Offset = end.Bytes;
        followed->FieldMap = FEndFieldMaps[end.FieldMap];
        followed->LastMappedToken = end.LastMappedToken;
        followed->Format = end.Format;
        followed->Columns = end.Columns;
        followed->PublishedColumns = end.Columns;
        followed->EncodingKnown = true;
        followed->Encoding = FFiles[i].Encoding;
        if (end.Head.empty())
            followed->Head.assign(end.Start, std::min(end.Bytes, TFollowedFile::HeadBytes));
        else
            followed->Head = end.Head;
        followed->SkipToLineEnd = end.Bytes > 0 && end.Start[end.Bytes - 1] != '\n';
        struct stat status {};
        if (::stat(followed->Path.c_str(), &status) == 0) {
            followed->Identified = true;
            followed->Device = status.st_dev;
            followed->Inode = status.st_ino;
        }
        FFollowed.push_back(std::move(followed));
    }
    FFollowPrepared = true;
    FFollowing = true;
    return true;
}

void TWebLog::EndFollowing() { FFollowing = false; }

void TWebLog::DropAppended()
{
    const std::lock_guard lock(FFollowLock);
    FReadyFiles.clear();
    FReadyRanges.clear();
    FReadyColumns.clear();
    FReadyHasField.fill(false);
    FReadyCount = 0;
}

bool TWebLog::AddFollowedFile(const std::string& Path)
{
    const auto named = [&](const TLogFile& File) { return File.FileName == Path; };
    struct stat status {};
    const bool identified = ::stat(Path.c_str(), &status) == 0;
    // Told apart by device and inode, as a load tells them, whatever the spelling of the path.
    if (std::any_of(FFollowed.begin(), FFollowed.end(), [&](const auto& File) {
            return File->Path == Path || (identified && File->Identified && File->Device == status.st_dev &&
                                          File->Inode == status.st_ino);
        }))
        return false;
    {
        const std::lock_guard lock(FFollowLock); // Files grows under it
        if (std::any_of(FFiles.begin(), FFiles.end(), named) ||
            std::any_of(FReadyFiles.begin(), FReadyFiles.end(), named))
            return false;
    }
    auto followed = std::make_unique<TFollowedFile>();
    followed->Path = Path;
    FFollowed.push_back(std::move(followed));
    return true;
}

std::vector<std::string> TWebLog::FollowedPaths() const
{
    std::vector<std::string> paths;
    for (const auto& file : FFollowed)
        paths.push_back(file->Path);
    return paths;
}

bool TWebLog::AnyFollowed() const { return !FFollowed.empty(); }

std::int32_t TWebLog::WaitingRecords() const
{
    const std::lock_guard lock(FFollowLock);
    return FReadyCount - FShownCount;
}

std::int32_t TWebLog::PublishAppended()
{
    const std::lock_guard lock(FFollowLock);
    const std::int32_t before = FShownCount;
    FShownCount = FReadyCount;
    FFiles.insert(FFiles.end(), FReadyFiles.begin(), FReadyFiles.end());
    FFileEnds.resize(FFiles.size()); // files found while following are followed from their start
    FReadyFiles.clear();
    FRanges.insert(FRanges.end(), FReadyRanges.begin(), FReadyRanges.end());
    FReadyRanges.clear();
    for (const auto& [file, columns] : FReadyColumns)
        FFiles[static_cast<std::size_t>(file)].DeclaredColumns |= columns;
    FReadyColumns.clear();
    for (std::size_t column = 0; column < FHasField.size(); ++column)
        FHasField[column] = FHasField[column] || FReadyHasField[column];
    FReadyHasField.fill(false);
    return before;
}

std::vector<TFollowNote> TWebLog::ReadAppended(const std::vector<std::string>* Names)
{
    std::vector<TFollowNote> notes;
    for (std::size_t i = 0; i < FFollowed.size();) {
        if (Names != nullptr) {
            const std::string name = std::filesystem::path(FFollowed[i]->Path).filename().string();
            if (std::find(Names->begin(), Names->end(), name) == Names->end()) {
                ++i;
                continue;
            }
        }
        bool goesOn = true;
        try {
            goesOn = ReadFollowed(*FFollowed[i], notes);
        } catch (const std::bad_alloc&) {
            // What was read stays; nothing is followed any more.
            const std::string path = FFollowed[i]->Path;
            notes.push_back({TFollowNote::TKind::OutOfMemory, path, std::string(OutOfMemoryMessage) + path});
            FFollowed.clear();
            break;
        }
        if (goesOn)
            ++i;
        else
            FFollowed.erase(FFollowed.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::lock_guard lock(FFollowLock);
    FReadyCount = FCount;
    return notes;
}

bool TWebLog::ReadFollowed(TFollowedFile& File, std::vector<TFollowNote>& Notes)
{
    const TFd fd{::open(File.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status {};
    if (fd.Fd < 0 || ::fstat(fd.Fd, &status) != 0) {
        if (errno == ENOENT) {
            Notes.push_back({TFollowNote::TKind::Disappeared, File.Path, {}});
            return false;
        }
        return true; // perhaps a passing fault of a share: tried again at the next change
    }
    if (!S_ISREG(status.st_mode)) {
        Notes.push_back({TFollowNote::TKind::Stopped, File.Path, "not a regular file"});
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const bool replaced = File.Identified && (status.st_dev != File.Device || status.st_ino != File.Inode);
    // Shrank, or a shorter file took its place: read again from the start. Else the bytes read
    // first must still be there: a copy that goes on continues where reading was, a file
    // truncated and written past that point meanwhile is read again.
    bool startOver = size < File.Offset;
    if (!startOver && (replaced || size > File.Offset)) {
        std::string head(File.Head.size(), '\0');
        startOver = ReadAt(fd.Fd, head.data(), head.size(), 0) != head.size() || head != File.Head;
    }
    File.Identified = true;
    File.Device = status.st_dev;
    File.Inode = status.st_ino;
    if (startOver) {
        File.StartOver();
        Notes.push_back({TFollowNote::TKind::Reread, File.Path, {}});
    }
    if (size <= File.Offset)
        return true;

    const std::size_t wanted = static_cast<std::size_t>(size - File.Offset);
    if (!FBudget.Charge(wanted))
        throw std::bad_alloc();
    char* block = FArena.Allocate(wanted + TFileText::Padding);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t got = ReadAt(fd.Fd, block, wanted, File.Offset);
    if (!FBudget.Charge(CountLineEnds(block, got) * sizeof(TLogRecord))) // the records its lines make
        throw std::bad_alloc();
    std::memset(block + got, 0, TFileText::Padding); // the scanners may read past the text
    if (File.Head.size() < TFollowedFile::HeadBytes && File.Offset == File.Head.size())
        File.Head.append(block, std::min(got, TFollowedFile::HeadBytes - File.Head.size()));

    TLineResult result = TLineResult::Handled;
    const std::size_t used = ParseAppended(File, block, block + got, result);
    File.Offset += used;
    if (result == TLineResult::BadDirective) {
        Notes.push_back({TFollowNote::TKind::Stopped, File.Path, std::string(BadHeaderMessage)});
        return false;
    }
    if (result == TLineResult::EndOfReading) { // data before any fields directive: no log of ours
        Notes.push_back({TFollowNote::TKind::Stopped, File.Path, {}});
        return false;
    }
    return true;
}

std::size_t TWebLog::ParseAppended(TFollowedFile& File, char* Begin, char* End, TLineResult& Result)
{
    Result = TLineResult::Handled;
    char* line = Begin;
    if (File.SkipToLineEnd) {
        auto* lineFeed = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(End - line)));
        if (lineFeed == nullptr)
            return 0;
        line = lineFeed + 1;
        File.SkipToLineEnd = false;
    }
    // Only complete lines are parsed: the rest is read again when its LF has come.
    char* complete = line;
    if (line < End) {
        const char* last = static_cast<const char*>(::memrchr(line, '\n', static_cast<std::size_t>(End - line)));
        complete = last == nullptr ? line : Begin + (last - Begin) + 1;
    }
    if (complete == line)
        return static_cast<std::size_t>(line - Begin);
    if (!File.EncodingKnown) {
        const bool utf8 = StartsWithByteOrderMark(line, complete) ||
                          IsValidUtf8(reinterpret_cast<const unsigned char*>(line), static_cast<std::size_t>(complete - line));
        File.Encoding = utf8 ? TTextEncoding::Utf8 : TTextEncoding::Gb18030;
        File.EncodingKnown = true;
    }

    // The file's own parse state, as the loader keeps it for the file it reads.
    FFieldMap = std::move(File.FieldMap);
    FLastMappedToken = File.LastMappedToken;
    FFormat = File.Format;
    FFileColumns = File.Columns;
    const std::int32_t first = FCount;
    struct TKeepState { // however parsing ends, the file keeps its state and its records their range
        TWebLog& Log;
        TFollowedFile& File;
        std::int32_t First;
        ~TKeepState()
        {
            File.FieldMap = std::move(Log.FFieldMap);
            File.LastMappedToken = Log.FLastMappedToken;
            File.Format = Log.FFormat;
            File.Columns = Log.FFileColumns;
            try {
                Log.NoteRange(File, First);
            } catch (const std::bad_alloc&) {
                // Memory ran out noting the range: following ends (ReadAppended) and these
                // records count to the file before them.
            }
        }
    } keep{*this, File, first};

    while (line < complete) {
        auto* lineFeed = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(complete - line)));
        char* lineBegin = line;
        char* lineEnd = lineFeed;
        line = lineFeed + 1;
        if (lineEnd > lineBegin && lineEnd[-1] == '\r')
            --lineEnd;
        if (File.Encoding == TTextEncoding::Utf8 && StartsWithByteOrderMark(lineBegin, lineEnd))
            lineBegin += 3; // logs joined with cat: each block starts with its own mark
        Result = HandleLine(lineBegin, lineEnd);
        if (Result != TLineResult::Handled)
            break;
    }
    return static_cast<std::size_t>(line - Begin);
}

void TWebLog::NoteRange(TFollowedFile& File, std::int32_t First)
{
    const bool isLog = FCount > First || FFormat != 0;
    if (!isLog)
        return;
    const std::lock_guard lock(FFollowLock);
    if (File.File < 0) { // its first lines: it becomes a file of the store
        File.File = static_cast<std::int32_t>(FFiles.size() + FReadyFiles.size());
        FReadyFiles.push_back({First, File.Path, {}, File.Encoding, File.Columns});
        File.PublishedColumns = File.Columns;
    } else if (File.Columns != File.PublishedColumns) {
        if (static_cast<std::size_t>(File.File) < FFiles.size())
            FReadyColumns.emplace_back(File.File, File.Columns);
        else
            FReadyFiles[static_cast<std::size_t>(File.File) - FFiles.size()].DeclaredColumns = File.Columns;
        File.PublishedColumns = File.Columns;
    }
    if (FCount > First && FTailFile != File.File) {
        FReadyRanges.push_back({First, File.File});
        FTailFile = File.File;
    }
}
