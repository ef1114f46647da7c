// SPDX-License-Identifier: MIT
#include "ExportFile.h"

#include "ExportMessages.h"
#include "WriteRecords.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int Error) { return std::strerror(Error); }

// The longest file name the folder takes.
std::size_t LongestName(const std::filesystem::path& Folder)
{
    const long longest = ::pathconf(Folder.empty() ? "." : Folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// ".NAME.123456.part" for the target NAME, with NAME cut short (at the start of a UTF-8
// character) when the whole would be longer than the folder takes.
std::string PartName(const std::string& Name, std::size_t Longest, unsigned Number)
{
    const std::string suffix = "." + std::to_string(Number) + ".part";
    std::size_t keep = std::min(Name.size(), Longest - std::min(Longest, suffix.size() + 1));
    while (keep > 0 && keep < Name.size() && (static_cast<unsigned char>(Name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + Name.substr(0, keep) + suffix;
}

// Gives the file the owner, group and permissions of the file it is about to replace, so a
// private export stays private. When the group cannot be kept (only root may give a file away),
// the group gets what others get: the bits were meant for another group.
void TakeModeAndOwner(int File, const struct stat& Old)
{
    mode_t mode = Old.st_mode & 0777;
    if (::fchown(File, Old.st_uid, Old.st_gid) != 0 && ::fchown(File, static_cast<uid_t>(-1), Old.st_gid) != 0)
        mode = (mode & ~mode_t{070}) | ((mode & 07) << 3);
    ::fchmod(File, mode); // where it fails the file keeps 0600: never more open than the target
}

// The temporary file beside the target: removed when the export does not finish.
class TPartFile {
public:
    explicit TPartFile(const std::string& Target)
    {
        const std::filesystem::path target(Target);
        const std::string name = target.filename().string();
        const std::size_t longest = LongestName(target.parent_path());
        if (name.size() > longest)
            throw EExportError(std::string(CannotCreateExportMessage) + Target + "\n" + Reason(ENAMETOOLONG));
        // A file that is replaced passes on its mode and owner; the temporary file starts private,
        // so nobody opens it in between. A new file is made as the target would be if written
        // directly: 0666 under the user's umask.
        struct stat old {};
        const bool replacing = ::lstat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = (target.parent_path() / PartName(name, longest, seed() % 1000000)).string();
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
            if (fd >= 0) {
                if (replacing)
                    TakeModeAndOwner(fd, old);
                FFile = ::fdopen(fd, "wb");
                if (FFile == nullptr) {
                    const int error = errno;
                    ::close(fd);
                    ::unlink(FPath.c_str());
                    throw EExportError(std::string(CannotWriteExportMessage) + Target + "\n" + Reason(error));
                }
                return;
            }
            if (errno != EEXIST)
                throw EExportError(std::string(CannotCreateExportMessage) + Target + "\n" + Reason(errno));
        }
        throw EExportError(std::string(CannotCreateExportMessage) + Target);
    }
    ~TPartFile()
    {
        if (FFile != nullptr)
            std::fclose(FFile);
        if (!FKept)
            ::unlink(FPath.c_str());
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    std::FILE* File() const { return FFile; }

    // Closes the file and gives it the target's name; errno on failure, 0 on success.
    int Finish(const std::string& Target)
    {
        const bool synced = ::fsync(::fileno(FFile)) == 0;
        int error = synced ? 0 : errno;
        const bool closed = std::fclose(FFile) == 0;
        FFile = nullptr;
        if (error == 0 && !closed)
            error = errno;
        if (error == 0 && ::rename(FPath.c_str(), Target.c_str()) != 0)
            error = errno;
        FKept = error == 0;
        return error;
    }

private:
    std::string FPath;
    std::FILE* FFile = nullptr;
    bool FKept = false;
};

} // namespace

bool ExportRecords(const std::string& Target, const TWebLog& Log, const TIntegerList& Rows,
                   const TExportLayout& Layout, const TExportProgress& Progress, std::stop_token Stop)
{
    TPartFile part(Target);
    {
        TRecordWriter writer(part.File(), Layout);
        if (!WriteRecords(writer, Log, Rows, Progress, Stop))
            return false;
        if (!writer.Flush())
            throw EExportError(std::string(ExportFailedMessage) + Target + "\n" + Reason(writer.Error()));
    }
    if (const int error = part.Finish(Target))
        throw EExportError(std::string(ExportFailedMessage) + Target + "\n" + Reason(error));
    return true;
}
