// SPDX-License-Identifier: MIT
#include "FileText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadBlock = std::size_t{1} << 20; // fits the cache for the scans after it
constexpr char EndOfFileByte = 26;

// The bytes after the last line end of Text: a line not finished yet.
std::size_t UnfinishedIn(const char* Text, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const void* lastLineEnd = ::memrchr(Text, '\n', Size);
    return lastLineEnd == nullptr ? Size : Size - static_cast<std::size_t>(static_cast<const char*>(lastLineEnd) - Text + 1);
}

} // namespace

TFileText::~TFileText() { Release(); }

void TFileText::Release()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (FWakeFd >= 0)
        ::close(FWakeFd);
    FWakeFd = -1;
    FBuffer.Release();
    FData = nullptr;
    FCapacity = 0;
}

bool TFileText::Place(std::size_t Bytes)
{
    if (FMemory.Arena != nullptr) {
        FData = FMemory.Arena->Allocate(Bytes);
        FCapacity = FData != nullptr ? Bytes : 0;
        return FData != nullptr;
    }
    if (!FBuffer.Reserve(Bytes))
        return false;
    FData = FBuffer.Data();
    FCapacity = FBuffer.Capacity();
    return true;
}

TFileText::TStatus TFileText::Open(const std::string& FileName, bool FromFolder)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    FFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (FFd < 0 || ::fstat(FFd, &info) != 0) {
        FError = errno;
        return FStatus = TStatus::NotOpened;
    }
    if (S_ISDIR(info.st_mode)) {
        FError = EISDIR;
        return FStatus = TStatus::NotOpened;
    }
    if (FromFolder && !S_ISREG(info.st_mode)) // it changed since the folder was listed
        return FStatus = TStatus::NotRegular;
    FMustEnd = FromFolder;
    // A regular file is read at its size; pipes and devices grow the buffer as they go, and
    // so do files that claim to be empty: /proc and /sys report 0 for what they hold.
    FFixedSize = S_ISREG(info.st_mode) && info.st_size > 0;
    if (FFixedSize) {
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK); // plain reads, as for any file
    } else if (!FMustEnd) {
        FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FWakeFd < 0) {
            FError = errno;
            return FStatus = TStatus::NotOpened;
        }
    }
    FExpectedSize = FFixedSize ? static_cast<std::size_t>(info.st_size) : 0;
    if (FFixedSize) {
        if (!Place(FExpectedSize + Padding))
            return FStatus = TStatus::OutOfMemory;
    } else if (!FBuffer.Reserve(ReadBlock + Padding)) { // it grows, and may move, while it is read
        return FStatus = TStatus::OutOfMemory;
    } else {
        FData = FBuffer.Data();
        FCapacity = FBuffer.Capacity();
    }
    return TStatus::Reading;
}

void TFileText::Cancel()
{
    FCancelFlag->store(true, std::memory_order_relaxed);
    if (FWakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
    }
}

// Linux FIFO semantics: opened without blocking and without a writer yet, a FIFO reads 0
// (end of file) at once, and poll reports POLLHUP only after a writer has come and gone.
// So a read follows only a poll that reports the FIFO readable or hung up; a writer that
// never comes leaves poll waiting, until the wake-up descriptor ends the wait.
bool TFileText::WaitReadable()
{
    pollfd waits[2] = {{FFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
    while (true) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true; // the read reports what is wrong
        }
        if (waits[1].revents != 0)
            return false;
        if (waits[0].revents != 0)
            return true;
    }
}

void TFileText::Read(std::stop_token Stop)
{
    // A stop wakes a read that waits for data; the callback is gone when Read returns.
    const std::stop_callback onStop(Stop, [this] { Cancel(); });
    TUtf8Validator validator;
    std::size_t filled = 0;
    TStatus status = TStatus::Read;
    while (true) {
        if (Stop.stop_requested() || Cancelled()) {
            status = TStatus::Stopped;
            break;
        }
        // A regular file is read up to the size it had when it was opened, never to the end
        // of the buffer (rounded up to whole pages): what a server appends meanwhile would
        // end in a torn line.
        std::size_t room = (FFixedSize ? FExpectedSize : FCapacity - Padding) - filled;
        if (room == 0) {
            if (FFixedSize)
                break;
            if (!FBuffer.Reserve(FCapacity * 2)) {
                status = TStatus::OutOfMemory;
                break;
            }
            FData = FBuffer.Data();
            FCapacity = FBuffer.Capacity();
            room = FCapacity - Padding - filled;
        }
        if (!FFixedSize && !FMustEnd && !WaitReadable()) {
            status = TStatus::Stopped;
            break;
        }
        char* block = FData + filled;
        const ssize_t got = ::read(FFd, block, std::min(room, ReadBlock));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN && !FMustEnd)
                continue;
            FError = errno;
            status = errno == EAGAIN ? TStatus::NotRegular : TStatus::ReadFailed; // it does not end
            break;
        }
        if (got == 0)
            break;
        auto size = static_cast<std::size_t>(got);
        // Paid for as it is read, so that a file larger than what is left keeps what fits.
        if (FMemory.Budget != nullptr && !FMemory.Budget->ChargeText(block, size)) {
            status = TStatus::OutOfMemory;
            break;
        }
        const void* endOfFile = std::memchr(block, EndOfFileByte, size);
        if (endOfFile != nullptr)
            size = static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block);
        validator.Feed(reinterpret_cast<const unsigned char*>(block), size);
        FUtf8ErrorSoFar.store(validator.FirstError(), std::memory_order_relaxed); // Publish releases it
        filled += size;
        if (endOfFile != nullptr)
            break;
        Publish(filled, false);
    }
    if (status == TStatus::OutOfMemory) // a line cut by the end of the memory is no record
        filled -= UnfinishedIn(FData, filled);
    validator.Finish();
    FUtf8ErrorSoFar.store(validator.FirstError(), std::memory_order_relaxed);
    ::close(FFd);
    FFd = -1;
    FFirstUtf8Error = validator.FirstError();
    FStatus = status;
    if (!FFixedSize)
        FExpectedSize = filled;
    Publish(filled, true);
}

void TFileText::Publish(std::size_t Ready, bool Finished)
{
    FPublished = std::max(FPublished, Ready);
    FProgress.store(Ready | (Finished ? FinishedBit : 0), std::memory_order_release);
    FProgress.notify_all();
}

TFileText::TReady TFileText::WaitBeyond(std::size_t Offset) const
{
    while (true) {
        const std::uint64_t progress = FProgress.load(std::memory_order_acquire);
        const TReady ready{static_cast<std::size_t>(progress & ~FinishedBit), (progress & FinishedBit) != 0};
        if (ready.Bytes > Offset || ready.Finished)
            return ready;
        FProgress.wait(progress, std::memory_order_acquire);
    }
}

TFileText::TStatus TFileText::BeginFilling(std::size_t Capacity, std::size_t ExpectedSize)
{
    FFixedSize = true;
    FExpectedSize = ExpectedSize;
    const std::size_t bytes = Capacity + Padding;
    // A small text takes what it needs from the arena; a large one, whose size is a guess,
    // gets address space of its own that shrinks to the text when it ends.
    if (FMemory.Arena != nullptr && bytes <= TTextArena::ChunkBytes / 4) {
        if (!Place(bytes))
            return FStatus = TStatus::OutOfMemory;
        return TStatus::Reading;
    }
    if (!FBuffer.ReserveAddressSpace(bytes))
        return FStatus = TStatus::OutOfMemory;
    FData = FBuffer.Data();
    FCapacity = FBuffer.Capacity();
    return TStatus::Reading;
}

bool TFileText::Fill(std::size_t Size)
{
    char* block = FData + FFilled;
    const void* endOfFile = std::memchr(block, EndOfFileByte, Size);
    if (endOfFile != nullptr)
        Size = static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block);
    FFillValidator.Feed(reinterpret_cast<const unsigned char*>(block), Size);
    // The parser judges a byte-order mark in the middle by the UTF-8 read so far, as it
    // does for a file it reads (Read): Publish releases this.
    FUtf8ErrorSoFar.store(FFillValidator.FirstError(), std::memory_order_relaxed);
    FFilled += Size;
    if (endOfFile != nullptr)
        return false;
    Publish(FFilled, false);
    return !Cancelled();
}

void TFileText::EndFilling(TStatus Status, int Error)
{
    const std::size_t published = std::max(FFilled, FPublished);
    if (Status == TStatus::OutOfMemory) // a line cut by the end of the memory is no record
        FFilled -= UnfinishedIn(FData, FFilled);
    FFillValidator.Finish();
    FFirstUtf8Error = FFillValidator.FirstError();
    FUtf8ErrorSoFar.store(FFirstUtf8Error, std::memory_order_relaxed);
    FStatus = Status;
    FError = Error;
    // The parser reads no further than the most it was handed, and the padding after it.
    if (FData == FBuffer.Data())
        FBuffer.ShrinkTo(published + Padding);
    Publish(FFilled, true);
}

std::size_t TFileText::UnfinishedBytes() const { return UnfinishedIn(FData, FFilled); }

void TFileText::ContinueIn(std::unique_ptr<TFileText> Next)
{
    const std::size_t unfinished = UnfinishedBytes();
    std::memcpy(Next->FillPosition(), FData + FFilled - unfinished, unfinished);
    // The moved bytes are checked again there: a line starts in a clean UTF-8 state.
    Next->FFillValidator.Feed(reinterpret_cast<const unsigned char*>(Next->FillPosition()), unfinished);
    Next->FUtf8ErrorSoFar.store(Next->FFillValidator.FirstError(), std::memory_order_relaxed);
    Next->FFilled += unfinished;
    Next->FCancelFlag = FCancelFlag;
    FNext = std::move(Next);
    // Up to the last line end the parser has what it had; the line beyond is now Next's.
    const std::size_t published = std::max(FFilled, FPublished);
    FFilled -= unfinished;
    FFillValidator.Finish();
    FFirstUtf8Error = FFillValidator.FirstError();
    FStatus = TStatus::Read;
    if (FData == FBuffer.Data())
        FBuffer.ShrinkTo(published + Padding);
    Publish(FFilled, true);
}
