// SPDX-License-Identifier: MIT
#pragma once

#include "ByteInput.h"

#include <memory>
#include <zlib.h>

// Decodes gzip data with zlib, member after member, as gzip -d does. libarchive's gzip
// reader checks neither the CRC-32 nor the length a member ends with, and drops the last
// block it decoded when the data is cut short; zlib checks both, and hands out every byte
// it decoded before the data broke off or went wrong. A failure comes after the bytes:
// Read gives what was decoded, then -1 (Failure: cut short, or damaged with zlib's words).
// Bytes after the last member that do not start another one are ignored, as libarchive
// ignored them (trailing zeros are common).
class TGzipReader : public TByteInput {
public:
    explicit TGzipReader(TByteInput& Input);
    ~TGzipReader() override;
    TGzipReader(const TGzipReader&) = delete;
    TGzipReader& operator=(const TGzipReader&) = delete;

    ssize_t Read(char* Buffer, std::size_t Size) override;
    // The compressed bytes decoded so far.
    std::uint64_t InputUsed() const { return FInputRead - FStream.avail_in; }

private:
    // More input behind what is left; false at its end or on a failure (FInputFailed).
    bool Refill();

    TByteInput& FInput;
    z_stream FStream{};
    std::unique_ptr<unsigned char[]> FBuffer; // written before it is read: not cleared
    std::uint64_t FInputRead = 0;
    bool FInputEnded = false;
    bool FInputFailed = false;
    bool FInMember = false;
    bool FEnded = false;
    bool FPendingFailure = false; // a failure to report once the bytes before it are out
    TInputFailure FFailure;
};
