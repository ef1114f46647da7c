// SPDX-License-Identifier: MIT
#include "ModulePath.h"

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// Finds the folder of the running executable and keeps it in two globals, which are empty until
// InitMyUnit runs and again after FinalMyUnit. ExecutableFile asks the system for the file,
// FolderOf cuts it down to a folder, and GetModulePathOf checks that the folder exists, warning
// through a replaceable hook before it falls back.
std::string AppPath;
std::string ModulePath;

namespace {

TPathWarningHook& WarningHook()
{
    // Created on first use, so the hook works even during static initialisation.
    static TPathWarningHook hook = [](const std::string& Text, const std::string& Caption) {
        std::cerr << Caption << ": " << Text << '\n';
    };
    return hook;
}

std::string ExecutableFile()
{
    std::string path(4096, '\0');
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        // readlink truncates without an error, so a result that fills the buffer may be cut short
        // and is read again with twice the room.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Everything up to and including the last slash, with a slash appended when missing.
std::string FolderOf(const std::string& File)
{
    const auto slash = File.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : File.substr(0, slash + 1);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool FolderExists(const std::string& Folder)
{
    struct stat info {};
    return ::stat(Folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string GetAppPath() { return FolderOf(ExecutableFile()); }

std::string GetModulePathOf(const std::string& ModuleFile)
{
    const std::string folder = FolderOf(ModuleFile);
    if (FolderExists(folder))
        return folder;
    // An empty hook turns the warning off; calling it would throw.
    if (WarningHook())
        WarningHook()("GetModuleName failed. Will use folder of exe file.", "Error");
    return GetAppPath();
}

std::string GetModulePath() { return GetModulePathOf(ExecutableFile()); }

void SetPathWarningHook(TPathWarningHook Hook) { WarningHook() = std::move(Hook); }

void InitMyUnit()
{
    AppPath = GetAppPath();
    ModulePath = GetModulePath();
}

void FinalMyUnit()
{
    AppPath.clear();
    ModulePath.clear();
}
