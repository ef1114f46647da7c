// SPDX-License-Identifier: MIT
#include "GeneratedLogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Large blocks keep the system calls few; the generator fills one while nothing else runs.
constexpr std::size_t BlockBytes = std::size_t{8} << 20;

// write may take only part of the block, so the loop goes on from where it stopped. On false,
// errno still holds the reason for the caller.
bool WriteAll(int Fd, const char* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t written = ::write(Fd, Data, Size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += written;
        Size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool WriteGeneratedLog(TLogGenerator& Generator, const std::string& Path, std::string& Error)
{
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Error = Path + ": " + std::strerror(errno);
        return false;
    }
    const auto block = std::make_unique_for_overwrite<char[]>(BlockBytes);
    bool ok = true;
    // Fill returning 0 marks the end of the log.
    while (const std::size_t filled = Generator.Fill(block.get(), BlockBytes)) {
        if (!WriteAll(fd, block.get(), filled)) {
            ok = false;
            break;
        }
    }
    // close can report a write error too, so success needs both. After a failed write the && skips
    // this close, which keeps errno for the message; the descriptor is then closed below, and
    // never twice.
    if (ok && ::close(fd) == 0)
        return true;
    Error = Path + ": " + std::strerror(errno);
    if (!ok)
        ::close(fd);
    return false;
}
