// SPDX-License-Identifier: MIT
#pragma once

// Header-only, so that the hash inlines into the counting loops that call it per field.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The hash of tables keyed by texts a visitor chooses (user agents, referers, URIs): XXH3 with
// a secret drawn at random once per process. Unkeyed XXH3 of a short text can be inverted, so
// a client could send texts whose hashes share the bits that pick a slot, and every probe of
// an open-addressing table would then pass them all; nor could a table that keeps only the
// hash tell two crafted texts of one hash apart. Without the secret, where a text lands
// cannot be known. Hashes therefore differ from run to run: nothing may order its output by
// them or keep them beyond the process.
class TKeyedHash {
public:
    static constexpr std::size_t SecretSize = XXH3_SECRET_DEFAULT_SIZE;

    TKeyedHash() : FSecret(ProcessSecret()) {}

    std::uint64_t operator()(std::string_view Bytes) const
    {
        return XXH3_64bits_withSecret(Bytes.data(), Bytes.size(), FSecret, SecretSize);
    }
    std::uint64_t operator()(const void* Data, std::size_t Size) const
    {
        return XXH3_64bits_withSecret(Data, Size, FSecret, SecretSize);
    }

private:
    // Drawn from std::random_device as the program starts; the same for every caller.
    static const unsigned char* ProcessSecret();

    const unsigned char* FSecret;
};
