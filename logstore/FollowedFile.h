// SPDX-License-Identifier: MIT
#pragma once

#include "WebLog.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A followed file: where reading got to, and the parse state at that point.
struct TWebLog::TFollowedFile {
    std::string Path;
    std::int32_t File = -1;   // the index in Files; -1 until it gives a line of a log
    std::uint64_t Offset = 0; // the bytes parsed: always the end of a complete line
    bool Identified = false;  // Device and Inode are known
    dev_t Device = 0;
    ino_t Inode = 0;
    std::vector<std::int32_t> FieldMap;
    int LastMappedToken = -1;
    std::uint8_t Format = 0;
    std::uint16_t Columns = 0;
    std::uint16_t PublishedColumns = 0;
    bool EncodingKnown = false; // a new file's encoding is judged on its first complete lines
    TTextEncoding Encoding = TTextEncoding::Utf8;
    // The first bytes kept, to tell a copy that goes on from another file.
    static constexpr std::size_t HeadBytes = 4096;
    std::string Head; // its first bytes as read (up to HeadBytes)
    // The load made a record of a last line that had no LF yet: the rest of that line, when
    // it comes, is not a line of its own.
    bool SkipToLineEnd = false;

    void StartOver()
    {
        Offset = 0;
        FieldMap.clear();
        LastMappedToken = -1;
        Format = 0;
        Head.clear();
        SkipToLineEnd = false;
    }
};
