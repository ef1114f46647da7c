// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"

#include <cstdio>
#include <string>
#include <string_view>

// Writes records as tab-separated lines through one large buffer: a log of millions of
// records is printed without a write per field.
class TRecordWriter {
public:
    explicit TRecordWriter(std::FILE* Out) : FOut(Out) { FBuffer.reserve(BufferSize + 4096); }
    ~TRecordWriter() { Flush(); }
    TRecordWriter(const TRecordWriter&) = delete;
    TRecordWriter& operator=(const TRecordWriter&) = delete;

    // With a file column, File follows the record number on every line.
    void WriteHeader(bool WithFile = false);
    void WriteRecord(std::int32_t Number, const TLogRecord& Record, const std::string* File = nullptr);
    void WriteLine(std::string_view Text);
    // False when the output could not be written (a closed pipe, a full disk).
    bool Flush();

private:
    static constexpr std::size_t BufferSize = std::size_t{1} << 20;

    // Backslash, tab, CR and LF become \\, \t, \r and \n; every other byte stays as it is.
    void AppendEscaped(std::string_view Field);
    void FlushIfFull();

    std::FILE* FOut;
    std::string FBuffer;
    bool FFailed = false;
};
