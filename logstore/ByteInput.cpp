// SPDX-License-Identifier: MIT
#include "ByteInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Supplies decoders with bytes from a descriptor, or from another input whose first bytes are
// taken at construction and replayed before reads pass through. A failure below is copied upward,
// so callers ask only the outermost input.
TFileInput::~TFileInput()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TFileInput::Open(const std::string& Path)
{
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        Fail(TLoadFailureKind::lfUnreadable, std::strerror(error), error);
        return false;
    }
    return true;
}

ssize_t TFileInput::Read(char* Buffer, std::size_t Size)
{
    while (true) {
        const ssize_t got = ::read(FFd, Buffer, Size);
        if (got >= 0) {
            FBytesRead += static_cast<std::uint64_t>(got);
            // A read of zero bytes also returns 0, which says nothing about the end.
            FEnded = got == 0 && Size > 0;
            return got;
        }
        if (errno != EINTR) {
            const int error = errno;
            return Fail(TLoadFailureKind::lfUnreadable, std::strerror(error), error);
        }
    }
}

THeadedInput::THeadedInput(TByteInput& Input) : FInput(Input)
{
    // One read may give less than asked: 3 bytes, then 5, fill the head; an earlier end leaves it
    // short.
    while (FHeadSize < HeadBytes) {
        const ssize_t got = FInput.Read(reinterpret_cast<char*>(FHead) + FHeadSize, HeadBytes - FHeadSize);
        if (got < 0) {
            Fail(FInput.Failure());
            return;
        }
        if (got == 0)
            break;
        FHeadSize += static_cast<std::size_t>(got);
    }
}

ssize_t THeadedInput::Read(char* Buffer, std::size_t Size)
{
    if (Failed())
        return -1;
    // With 8 head bytes and Size 5, successive calls give 5, then 3, then read FInput.
    if (FHeadGiven < FHeadSize) {
        const std::size_t given = std::min(Size, FHeadSize - FHeadGiven);
        std::memcpy(Buffer, FHead + FHeadGiven, given);
        FHeadGiven += given;
        return static_cast<ssize_t>(given);
    }
    const ssize_t got = FInput.Read(Buffer, Size);
    return got < 0 ? Fail(FInput.Failure()) : got;
}
