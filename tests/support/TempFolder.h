// SPDX-License-Identifier: MIT
#pragma once

#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A fresh folder to build fixtures in, removed with the object.
class TFolder {
public:
    TFolder() : FTemp("") {}
    std::string Put(const std::string& Name, std::string_view Bytes) const
    {
        const std::filesystem::path path = FTemp.Folder() / Name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return path.string();
    }
    std::string operator/(const std::string& Name) const { return (FTemp.Folder() / Name).string(); }
    const std::filesystem::path& Path() const { return FTemp.Folder(); }
    // Runs a shell command inside the folder (the archivers make the compressed fixtures).
    void Run(const std::string& Command) const
    {
        const std::string line = "cd '" + FTemp.Folder().string() + "' && " + Command;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

private:
    TTempFile FTemp;
};
