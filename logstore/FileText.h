// SPDX-License-Identifier: MIT
#pragma once

#include "PageBuffer.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <stop_token>
#include <string>

// The whole text of a log file in one buffer, read with plain reads: a log the server still
// writes can shrink or grow under a memory mapping, while a read copy stays as it was read.
// The file is read in blocks, and each block is checked for the end-of-file byte (Ctrl-Z)
// and for UTF-8 while it is still in the cache.
struct TFileText {
    // Bytes the buffer holds readable past End, so that the line scanner may load whole
    // vector registers at the end of a line.
    static constexpr std::size_t Padding = 64;

    enum class TStatus { Read, NotOpened, ReadFailed, OutOfMemory, Stopped };

    TPageBuffer Buffer;
    std::size_t Begin = 0;   // first byte of text: after a UTF-8 byte-order mark
    std::size_t End = 0;     // end of the text: the end of the file, a Ctrl-Z or a failed read
    bool HasByteOrderMark = false;
    std::uint64_t FirstUtf8Error = TUtf8Validator::NoError; // offset from the start of the file
    int Error = 0;           // errno of a failed open or read
};

TFileText::TStatus ReadFileText(const std::string& FileName, TFileText& Text, std::stop_token Stop = {});
