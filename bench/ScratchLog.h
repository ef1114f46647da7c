// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A log file in /tmp that is removed when it goes: the hostile cases write theirs here.
class TScratchLog {
public:
    TScratchLog()
    {
        char name[] = "/tmp/pelorin-hostile-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        FPath = name;
        FFile = std::fopen(name, "wb");
    }
    ~TScratchLog()
    {
        if (FFile != nullptr)
            std::fclose(FFile);
        ::unlink(FPath.c_str());
    }
    TScratchLog(const TScratchLog&) = delete;
    TScratchLog& operator=(const TScratchLog&) = delete;

    void Write(const std::string& Text) { std::fwrite(Text.data(), 1, Text.size(), FFile); }
    // Closes the file for reading and gives its path.
    const std::string& Close()
    {
        std::fclose(FFile);
        FFile = nullptr;
        return FPath;
    }

private:
    std::string FPath;
    std::FILE* FFile = nullptr;
};
