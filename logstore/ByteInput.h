// SPDX-License-Identifier: MIT
#pragma once

#include "LoadFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// What a decoder failed on, kept until the file's failure is noted.
struct TInputFailure {
    TLoadFailureKind Kind = TLoadFailureKind::lfUnreadable;
    std::string Detail;
    int Error = 0; // errno, for a failed read of a file
};

// A source of bytes that a decoder reads in order: a file, an archive's entry, or the
// output of another decoder, so that decoders stack (a gzipped log inside a zip).
class TByteInput {
public:
    virtual ~TByteInput() = default;
    // Up to Size bytes into Buffer: how many, 0 at the end, -1 when reading failed (Failure).
    virtual ssize_t Read(char* Buffer, std::size_t Size) = 0;
    const TInputFailure& Failure() const { return FFailure; }
    bool Failed() const { return FFailed; }

protected:
    ssize_t Fail(TLoadFailureKind Kind, std::string Detail, int Error = 0)
    {
        FFailure = {Kind, std::move(Detail), Error};
        FFailed = true;
        return -1;
    }
    ssize_t Fail(const TInputFailure& Failure)
    {
        FFailure = Failure;
        FFailed = true;
        return -1;
    }

private:
    TInputFailure FFailure;
    bool FFailed = false;
};

// A file read with plain reads; it counts what it gave.
class TFileInput : public TByteInput {
public:
    TFileInput() = default;
    ~TFileInput() override;
    TFileInput(const TFileInput&) = delete;
    TFileInput& operator=(const TFileInput&) = delete;

    // False, with the failure kept, when the file cannot be opened.
    bool Open(const std::string& Path);
    ssize_t Read(char* Buffer, std::size_t Size) override;
    std::uint64_t BytesRead() const { return FBytesRead; }
    // Whether the file has been read to its end.
    bool Ended() const { return FEnded; }

private:
    int FFd = -1;
    std::uint64_t FBytesRead = 0;
    bool FEnded = false;
};

// The first bytes of an input, read ahead to tell what it holds, and then the rest of it.
class THeadedInput : public TByteInput {
public:
    static constexpr std::size_t HeadBytes = 8;

    // Reads the head; a failed read is kept (Failed) and given again by Read.
    explicit THeadedInput(TByteInput& Input);
    ssize_t Read(char* Buffer, std::size_t Size) override;
    const unsigned char* Head() const { return FHead; }
    std::size_t HeadSize() const { return FHeadSize; }

private:
    TByteInput& FInput;
    unsigned char FHead[HeadBytes] = {};
    std::size_t FHeadSize = 0;
    std::size_t FHeadGiven = 0;
};
