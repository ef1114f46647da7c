// SPDX-License-Identifier: MIT
#include "KeyedHash.h"

#include <array>
#include <chrono>
#include <random>

namespace {

struct TSecret {
    alignas(64) std::array<unsigned char, TKeyedHash::SecretSize> Bytes{};

    TSecret()
    {
        std::array<std::uint32_t, 8> seed{};
        try {
            std::random_device device;
            for (std::uint32_t& word : seed)
                word = device();
        } catch (const std::exception&) {
            // No entropy source to be had: the clock still keeps the secret out of reach of
            // a log written before the process started.
            const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
            seed[0] = static_cast<std::uint32_t>(now);
            seed[1] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) >> 32);
        }
        // Spreads the seed over a secret of the quality the XXH3 variants with a secret need.
        XXH3_generateSecret(Bytes.data(), Bytes.size(), seed.data(), sizeof seed);
    }
};

// Drawn before main, while the program has one thread, for the reason of the crawler list
// (logstore/Crawlers.cpp): the helpers of a walk or of the statistics hash at once.
const TSecret Secret;

} // namespace

const unsigned char* TKeyedHash::ProcessSecret() { return Secret.Bytes.data(); }
