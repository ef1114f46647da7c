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

class TFileHandle {
public:
    explicit TFileHandle(int Fd) : FFd(Fd) {}
    ~TFileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

TFileText::TStatus ReadFileText(const std::string& FileName, TFileText& Text, std::stop_token Stop)
{
    using TStatus = TFileText::TStatus;
    Text = TFileText{};

    TFileHandle file(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        Text.Error = errno;
        return TStatus::NotOpened;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        Text.Error = errno;
        return TStatus::NotOpened;
    }
    if (S_ISDIR(info.st_mode)) {
        Text.Error = EISDIR;
        return TStatus::NotOpened;
    }

    // A regular file is read at its size; pipes and devices grow the buffer as they go.
    const std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : ReadBlock;
    if (!Text.Buffer.Reserve(expected + 1 + TFileText::Padding))
        return TStatus::OutOfMemory;

    TUtf8Validator validator;
    std::size_t filled = 0;
    bool endOfFileByte = false;
    TStatus status = TStatus::Read;
    while (!endOfFileByte) {
        if (Stop.stop_requested())
            return TStatus::Stopped;
        std::size_t room = Text.Buffer.Capacity() - TFileText::Padding - filled;
        if (room == 0) {
            if (!Text.Buffer.Reserve(Text.Buffer.Capacity() * 2)) {
                status = TStatus::OutOfMemory;
                break;
            }
            room = Text.Buffer.Capacity() - TFileText::Padding - filled;
        }
        char* block = Text.Buffer.Data() + filled;
        const ssize_t got = ::read(file.Get(), block, std::min(room, ReadBlock));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Text.Error = errno;
            status = TStatus::ReadFailed;
            break;
        }
        if (got == 0)
            break;
        auto size = static_cast<std::size_t>(got);
        if (const void* eof = std::memchr(block, EndOfFileByte, size)) {
            size = static_cast<std::size_t>(static_cast<const char*>(eof) - block);
            endOfFileByte = true;
        }
        validator.Feed(reinterpret_cast<const unsigned char*>(block), size);
        filled += size;
    }
    validator.Finish();

    Text.End = filled;
    Text.FirstUtf8Error = validator.FirstError();
    const char* data = Text.Buffer.Data();
    if (filled >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        Text.HasByteOrderMark = true;
        Text.Begin = 3;
    }
    return status;
}
