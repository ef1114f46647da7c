// SPDX-License-Identifier: MIT
#include "ExportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

std::string Reason(int Error) { return std::strerror(Error); }

// The temporary file beside the target: removed when the export does not finish.
class TPartFile {
public:
    explicit TPartFile(const std::string& Target)
    {
        const std::filesystem::path target(Target);
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = (target.parent_path() / ("." + target.filename().string() + "." +
                                             std::to_string(seed() % 1000000) + ".part"))
                        .string();
            // 0666 under the umask, as the target would be if written directly.
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                FFile = ::fdopen(fd, "wb");
                if (FFile == nullptr) {
                    const int error = errno;
                    ::close(fd);
                    ::unlink(FPath.c_str());
                    throw EExportError("无法写入导出文件: " + Target + "\n" + Reason(error));
                }
                return;
            }
            if (errno != EEXIST)
                throw EExportError("无法在此文件夹中创建导出文件: " + Target + "\n" + Reason(errno));
        }
        throw EExportError("无法在此文件夹中创建导出文件: " + Target);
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
    const std::int32_t count = Rows.Count();
    {
        TRecordWriter writer(part.File(), Layout);
        writer.WriteHeader();
        const std::vector<TLogFile>& files = Log.Files();
        std::vector<std::string> fileNames;
        if (Layout.FileColumn)
            for (const TLogFile& file : files)
                fileNames.push_back(file.ColumnText());
        TProgressReporter progress(Progress);
        constexpr std::int32_t checkEvery = 4096;
        for (std::int32_t row = 0; row < count; ++row) {
            const std::int32_t index = Rows.GetItem(row);
            const TLogRecord* record = Log.GetRecord(index);
            if (record != nullptr) {
                if (!files.empty()) // each file's bytes are converted from its own encoding
                    writer.SetEncoding(Log.EncodingOf(index));
                writer.WriteRecord(index, *record,
                                   fileNames.empty() ? std::string_view() : fileNames[Log.FileIndexOf(index)]);
            }
            if (row % checkEvery == checkEvery - 1) {
                if (Stop.stop_requested())
                    return false;
                progress.ReportDone(row, count);
            }
        }
        if (Stop.stop_requested())
            return false;
        if (!writer.Flush())
            throw EExportError("写入导出文件时出错，未留下文件: " + Target + "\n" + Reason(writer.Error()));
    }
    if (const int error = part.Finish(Target))
        throw EExportError("写入导出文件时出错，未留下文件: " + Target + "\n" + Reason(error));
    return true;
}
