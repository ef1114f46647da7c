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
}

TFileText::TStatus TFileText::Open(const std::string& FileName)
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
    // A regular file is read at its size; pipes and devices grow the buffer as they go, and
    // so do files that claim to be empty: /proc and /sys report 0 for what they hold.
    FFixedSize = S_ISREG(info.st_mode) && info.st_size > 0;
    if (FFixedSize) {
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK); // plain reads, as for any file
    } else {
        FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FWakeFd < 0) {
            FError = errno;
            return FStatus = TStatus::NotOpened;
        }
    }
    FExpectedSize = FFixedSize ? static_cast<std::size_t>(info.st_size) : 0;
    if (!FBuffer.Reserve((FFixedSize ? FExpectedSize : ReadBlock) + Padding))
        return FStatus = TStatus::OutOfMemory;
    return TStatus::Reading;
}

void TFileText::Cancel()
{
    FCancel.store(true, std::memory_order_relaxed);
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
        if (Stop.stop_requested() || FCancel.load(std::memory_order_relaxed)) {
            status = TStatus::Stopped;
            break;
        }
        // A regular file is read up to the size it had when it was opened, never to the end
        // of the buffer (rounded up to whole pages): what a server appends meanwhile would
        // end in a torn line.
        std::size_t room = (FFixedSize ? FExpectedSize : FBuffer.Capacity() - Padding) - filled;
        if (room == 0) {
            if (FFixedSize)
                break;
            if (!FBuffer.Reserve(FBuffer.Capacity() * 2)) {
                status = TStatus::OutOfMemory;
                break;
            }
            room = FBuffer.Capacity() - Padding - filled;
        }
        if (!FFixedSize && !WaitReadable()) {
            status = TStatus::Stopped;
            break;
        }
        char* block = FBuffer.Data() + filled;
        const ssize_t got = ::read(FFd, block, std::min(room, ReadBlock));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            FError = errno;
            status = TStatus::ReadFailed;
            break;
        }
        if (got == 0)
            break;
        auto size = static_cast<std::size_t>(got);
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
    if (!FBuffer.ReserveAddressSpace(Capacity + Padding))
        return FStatus = TStatus::OutOfMemory;
    return TStatus::Reading;
}

bool TFileText::Fill(std::size_t Size)
{
    char* block = FBuffer.Data() + FFilled;
    const void* endOfFile = std::memchr(block, EndOfFileByte, Size);
    if (endOfFile != nullptr)
        Size = static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block);
    FFillValidator.Feed(reinterpret_cast<const unsigned char*>(block), Size);
    FFilled += Size;
    if (endOfFile != nullptr)
        return false;
    Publish(FFilled, false);
    return !FCancel.load(std::memory_order_relaxed);
}

void TFileText::EndFilling(TStatus Status, int Error)
{
    FFillValidator.Finish();
    FFirstUtf8Error = FFillValidator.FirstError();
    FStatus = Status;
    FError = Error;
    FBuffer.ShrinkTo(FFilled + Padding); // the parser reads no further than this
    Publish(FFilled, true);
}
