// SPDX-License-Identifier: MIT
#include "GzipReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Pulls compressed blocks from another input into one buffer and inflates them straight into the
// caller's memory. Read drives everything: it refills the buffer when it runs dry, recognises
// where a member starts, and returns as soon as some text has come out. The z_stream carries the
// position in both buffers from call to call, so the wrapped input must outlive the reader.
constexpr std::size_t InputBlock = std::size_t{256} << 10;
constexpr int GzipWindowBits = 15 + 16; // a gzip wrapper, with its CRC-32 and length checked
constexpr std::string_view CutShort = "truncated gzip input"; // libarchive's words, kept

} // namespace

TGzipReader::TGzipReader(TByteInput& Input)
    : FInput(Input), FBuffer(std::make_unique_for_overwrite<unsigned char[]>(InputBlock))
{
    if (inflateInit2(&FStream, GzipWindowBits) != Z_OK)
        throw std::bad_alloc();
}

TGzipReader::~TGzipReader() { inflateEnd(&FStream); }

// Meant for a nearly empty buffer: Read calls it with at most one byte left, so the size asked for
// is never zero and a result of 0 can only mean the end. If a block ends in 0x1F, that byte moves
// to the front and up to 262143 bytes are read behind it.
bool TGzipReader::Refill()
{
    if (FInputEnded || FInputFailed)
        return false;
    // What is left moves to the front: a member's first bytes are looked at together.
    if (FStream.avail_in > 0 && FStream.next_in != FBuffer.get())
        std::memmove(FBuffer.get(), FStream.next_in, FStream.avail_in);
    FStream.next_in = FBuffer.get();
    const ssize_t got = FInput.Read(reinterpret_cast<char*>(FBuffer.get()) + FStream.avail_in,
                                    InputBlock - FStream.avail_in);
    if (got < 0) {
        FInputFailed = true;
        return false;
    }
    if (got == 0) {
        FInputEnded = true;
        return false;
    }
    // Both counts grow by the same amount, so InputUsed stays put until inflate consumes
    // something.
    FInputRead += static_cast<std::uint64_t>(got);
    FStream.avail_in += static_cast<uInt>(got);
    return true;
}

ssize_t TGzipReader::Read(char* Buffer, std::size_t Size)
{
    if (FPendingFailure) {
        FPendingFailure = false;
        FEnded = true;
        return Fail(FFailure);
    }
    if (FEnded || Size == 0)
        return Failed() ? -1 : 0;
    FStream.next_out = reinterpret_cast<Bytef*>(Buffer);
    // avail_out is narrower than size_t; limiting before the cast keeps a huge Size from wrapping,
    // perhaps to zero.
    FStream.avail_out = static_cast<uInt>(std::min<std::size_t>(Size, UINT_MAX));
    const uInt room = FStream.avail_out;
    const auto failWith = [&](TLoadFailureKind Kind, std::string Detail) -> ssize_t {
        // A failure of the input itself wins over the kind passed in, and keeps its own cause.
        FFailure = FInputFailed ? FInput.Failure() : TInputFailure{Kind, std::move(Detail), 0};
        const ssize_t produced = room - FStream.avail_out;
        if (produced > 0) { // the bytes first, the failure at the next call
            FPendingFailure = true;
            return produced;
        }
        FEnded = true;
        return Fail(FFailure);
    };
    // A member without text leaves avail_out untouched, so the loop goes on to the next one
    // instead of returning 0, which would read as the end.
    while (FStream.avail_out == room) {
        if (!FInMember) {
            // Between members: another one starts only with the gzip magic.
            while (FStream.avail_in < 2 && Refill()) {
            }
            if (FInputFailed)
                return failWith(TLoadFailureKind::lfUnreadable, {});
            if (FStream.avail_in < 2 || FStream.next_in[0] != 0x1F || FStream.next_in[1] != 0x8B) {
                FEnded = true;
                return 0;
            }
            // Resets the decoder but keeps next_in and avail_in, so the magic just looked at is
            // still there for inflate to parse.
            inflateReset(&FStream);
            FInMember = true;
        }
        // Input that ends here ends inside a member, unlike the clean end between members above.
        if (FStream.avail_in == 0 && !Refill()) {
            if (FInputFailed)
                return failWith(TLoadFailureKind::lfUnreadable, {});
            return failWith(TLoadFailureKind::lfCutShort, std::string(CutShort));
        }
        const int status = inflate(&FStream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            FInMember = false;
            continue;
        }
        if (status == Z_OK || status == Z_BUF_ERROR) // Z_BUF_ERROR: it needs more input
            continue;
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        return failWith(TLoadFailureKind::lfDamaged, FStream.msg != nullptr ? FStream.msg : "gzip decompression failed");
    }
    return static_cast<ssize_t>(room - FStream.avail_out);
}
