// SPDX-License-Identifier: MIT
#pragma once

#include "ByteInput.h"

#include <memory>

struct archive;

// Decodes bzip2, xz or zstd data through libarchive's filters, reading from another input.
// An empty stream is an empty text, as bzip2 -d, xz -d and zstd -d take it. A failure after
// the input ended is a cut-short file, any other one damaged data.
class TStreamReader : public TByteInput {
public:
    // Input is read in blocks of InputBlock bytes.
    explicit TStreamReader(TByteInput& Input, std::size_t InputBlock = std::size_t{256} << 10);
    ~TStreamReader() override;
    TStreamReader(const TStreamReader&) = delete;
    TStreamReader& operator=(const TStreamReader&) = delete;

    ssize_t Read(char* Buffer, std::size_t Size) override;
    // The compressed bytes handed to libarchive so far (it may not have decoded them all).
    std::uint64_t InputGiven() const { return FInputGiven; }

private:
    static ssize_t Supply(struct archive* Reader, void* Self, const void** Block);
    ssize_t FailFromArchive();

    TByteInput& FInput;
    struct archive* FReader = nullptr;
    std::unique_ptr<char[]> FBlock; // written before it is read: not cleared
    std::size_t FBlockSize;
    std::uint64_t FInputGiven = 0;
    bool FInputEnded = false;
    bool FOpened = false;
    bool FEnded = false;
};
