// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Texts a visitor can send, as user agents or referers, to flood a table keyed by unkeyed
// XXH3-64 (seed 0): the hash the crawler flags and the statistics tables used. XXH3 of an
// 8-byte text is a bijection (a xor with constants of its default secret, a linear mix, odd
// multiplications and xorshifts), so each wanted hash can be inverted to the one text that
// gives it; texts with a blank or a control byte are passed over. Against a keyed table
// (base/KeyedHash.h) the same texts are as good as random ones.
enum class TFloodTarget : std::uint8_t {
    LowBits,       // the low 32 bits equal: one home slot of a table indexed by them (crawler flags)
    TopAndLowBits, // the top 24 and the low 3 bits equal: one segment and home (statistics)
};

// Count distinct 8-byte texts whose unkeyed hashes share the bits of Target; Seed varies the rest.
std::vector<std::string> CraftFloodTexts(TFloodTarget Target, std::size_t Count, std::uint64_t Seed);

// Count 8-byte texts of the same bytes ('!' to 0xFF), drawn at random: the time such a
// table ought to take.
std::vector<std::string> RandomTexts(std::size_t Count, std::uint64_t Seed);

// The unkeyed hash the crafted texts collide in.
std::uint64_t UnkeyedXxh3(const std::string& Text);
