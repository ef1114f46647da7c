// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <zlib.h>

// gzip made and read in memory with zlib, for fixtures the archivers cannot make (a stored
// block to damage, a member to cut) and to check the loader against.

// Text as one gzip member; level 0 stores it uncompressed in stored blocks.
inline std::string GzipBytes(std::string_view Text, int Level = 6)
{
    z_stream stream{};
    if (deflateInit2(&stream, Level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(Text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
    stream.avail_in = static_cast<uInt>(Text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// What the gzip data decodes to before it ends or breaks off, as zcat writes it out.
inline std::string GunzipWhatThereIs(std::string_view Data)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    stream.avail_in = static_cast<uInt>(Data.size());
    std::string out;
    char block[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(block, sizeof block - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}
