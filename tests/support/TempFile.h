// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// A file with the given bytes in a fresh temporary folder, removed with the object.
class TTempFile {
public:
    explicit TTempFile(std::string_view Bytes, const std::string& Name = "test.log")
    {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable string
        // and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        FFolder = pattern;
        FPath = (FFolder / Name).string();
        // The stream is a temporary: it is closed at the end of this statement, so the bytes are
        // flushed before anyone opens Path().
        std::ofstream(FPath, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }
    ~TTempFile()
    {
        // With an error_code, remove_all reports a failed removal here rather than throwing out of
        // the destructor, which would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    // A copy would share the folder, and the first of the two to go would remove it under the
    // other.
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& Path() const { return FPath; }
    const std::filesystem::path& Folder() const { return FFolder; }

private:
    std::filesystem::path FFolder;
    std::string FPath;
};
