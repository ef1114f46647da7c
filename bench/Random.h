// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// SplitMix64: one 64-bit word of state, a handful of instructions per draw, and the same
// sequence on every platform, so that a seed names one generated log exactly.
class TRandom {
public:
    explicit TRandom(std::uint64_t Seed) : FState(Seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, Bound) for Bound up to 2^32: the high half of a draw, scaled by a
    // multiply instead of a division.
    std::uint32_t Below(std::uint32_t Bound)
    {
        return static_cast<std::uint32_t>(((Next() >> 32) * Bound) >> 32);
    }

    // Uniform in [Low, High].
    std::uint32_t Between(std::uint32_t Low, std::uint32_t High) { return Low + Below(High - Low + 1); }

    // True with probability PerMille / 1000.
    bool Chance(std::uint32_t PerMille) { return Below(1000) < PerMille; }

    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // An index into Size items that favours the low ones: the cube of a uniform draw puts
    // about half of all picks into the first eighth, as a few busy clients do in real logs.
    std::size_t Skewed(std::size_t Size)
    {
        const double u = Unit();
        return static_cast<std::size_t>(u * u * u * static_cast<double>(Size));
    }

private:
    std::uint64_t FState;
};
