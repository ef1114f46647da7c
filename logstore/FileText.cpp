// SPDX-License-Identifier: MIT
#include "FileText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    FBuffer.Release();
}

TFileText::TStatus TFileText::Open(const std::string& FileName)
{
    FFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (FFd < 0 || ::fstat(FFd, &info) != 0) {
        FError = errno;
        return FStatus = TStatus::NotOpened;
    }
    if (S_ISDIR(info.st_mode)) {
        FError = EISDIR;
        return FStatus = TStatus::NotOpened;
    }
    // A regular file is read at its size; pipes and devices grow the buffer as they go.
    FFixedSize = S_ISREG(info.st_mode);
    FExpectedSize = FFixedSize ? static_cast<std::size_t>(info.st_size) : 0;
    if (!FBuffer.Reserve((FFixedSize ? FExpectedSize : ReadBlock) + Padding))
        return FStatus = TStatus::OutOfMemory;
    return TStatus::Reading;
}

void TFileText::Read(std::stop_token Stop)
{
    TUtf8Validator validator;
    std::size_t filled = 0;
    TStatus status = TStatus::Read;
    while (true) {
        if (Stop.stop_requested() || FCancel.load(std::memory_order_relaxed)) {
            status = TStatus::Stopped;
            break;
        }
        std::size_t room = FBuffer.Capacity() - Padding - filled;
        if (room == 0) {
            if (FFixedSize)
                break; // the size the file had when it was opened
            if (!FBuffer.Reserve(FBuffer.Capacity() * 2)) {
                status = TStatus::OutOfMemory;
                break;
            }
            room = FBuffer.Capacity() - Padding - filled;
        }
        char* block = FBuffer.Data() + filled;
        const ssize_t got = ::read(FFd, block, std::min(room, ReadBlock));
        if (got < 0) {
            if (errno == EINTR)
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
        filled += size;
        if (endOfFile != nullptr)
            break;
        Publish(filled, false);
    }
    validator.Finish();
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
