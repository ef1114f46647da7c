// SPDX-License-Identifier: MIT
#pragma once

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "SlotArray.h"

#include <cstdint>
#include <string_view>
#include <utility>

// The tables the statistics count distinct values in: open addressing with linear probing,
// grown by doubling when three quarters full (the hash set: half). A key is known by its
// 128-bit XXH3 hash alone: the text it was first seen in lies anywhere in a log of
// gigabytes, and comparing it would cost a cache miss per record and table, while two of a
// billion keys share a 128-bit hash with a chance of about 10^-21. No text is kept: a value
// is named by the record of its first row (see TStatsAccumulator), which keeps the slots
// of a million distinct URIs small.

struct TTextHash {
    std::uint64_t Low = 0; // 0: a free slot (HashText never gives it)
    std::uint64_t High = 0;
    bool operator==(const TTextHash&) const = default;
};

inline TTextHash HashText(std::string_view Text)
{
    const XXH128_hash_t hash = XXH3_128bits(Text.data(), Text.size());
    return {hash.low64 + (hash.low64 == 0), hash.high64};
}

template <typename TValue>
class TTextTable {
public:
    struct TSlot {
        TTextHash Hash;
        TValue Value{};
    };

    // Starts the fetch of the slot Hash lands on, ahead of its FindOrAdd.
    void Prefetch(const TTextHash& Hash) const { __builtin_prefetch(&FSlots[Hash.Low & (FSlots.size() - 1)]); }

    // The value of the key whose hash is Hash; a new key starts with a value-initialised
    // TValue and Fresh set.
    TValue& FindOrAdd(const TTextHash& Hash, bool& Fresh)
    {
        for (std::size_t slot = Hash.Low & (FSlots.size() - 1);; slot = (slot + 1) & (FSlots.size() - 1)) {
            TSlot& entry = FSlots[slot];
            if (entry.Hash.Low == 0) {
                if ((FCount + 1) * 4 > FSlots.size() * 3) {
                    Grow();
                    return FindOrAdd(Hash, Fresh);
                }
                ++FCount;
                entry.Hash = Hash;
                entry.Value = TValue{};
                Fresh = true;
                return entry.Value;
            }
            if (entry.Hash == Hash) {
                Fresh = false;
                return entry.Value;
            }
        }
    }

    // Adds every key of Other, Add(Into, From) summing their values. Both tables place keys
    // by the same hash bits, so walking Other in slot order would feed this table its keys
    // in the order of their slots, piling them into ever longer runs of linear probing: the
    // walk scatters instead, visiting slot K * (an odd stride), which reaches each slot once.
    // This table first grows to Other's size, which the sum needs at least; growing to room
    // for both counts would over-allocate, as the halves of a log share most of their values.
    template <typename TAdd>
    void AddAll(const TTextTable& Other, TAdd&& Add)
    {
        if (FSlots.size() < Other.FSlots.size())
            Rehash(Other.FSlots.size());
        constexpr auto stride = static_cast<std::size_t>(0x9E3779B97F4A7C15); // odd
        constexpr std::size_t ahead = 8;
        const std::size_t mask = Other.FSlots.size() - 1;
        const auto at = [&](std::size_t K) -> const TSlot& { return Other.FSlots[(K * stride) & mask]; };
        for (std::size_t k = 0; k <= mask; ++k) {
            __builtin_prefetch(&at(k + 2 * ahead)); // indices wrap around: always in the table
            if (const TSlot& next = at(k + ahead); next.Hash.Low != 0)
                Prefetch(next.Hash);
            const TSlot& from = at(k);
            if (from.Hash.Low == 0)
                continue;
            bool fresh = false;
            Add(FindOrAdd(from.Hash, fresh), from.Value);
        }
    }

    // Gives the memory back, keeping an empty table.
    void Release()
    {
        FSlots = TSlotArray<TSlot>(256);
        FCount = 0;
    }

    std::size_t Count() const { return FCount; }
    template <typename TVisit>
    void ForEach(TVisit&& Visit) const
    {
        for (const TSlot& entry : FSlots)
            if (entry.Hash.Low != 0)
                Visit(entry);
    }

private:
    void Grow() { Rehash(FSlots.size() * 2); }

    void Rehash(std::size_t Size)
    {
        TSlotArray<TSlot> old(Size);
        std::swap(old, FSlots);
        for (const TSlot& entry : old) {
            if (entry.Hash.Low == 0)
                continue;
            std::size_t slot = entry.Hash.Low & (FSlots.size() - 1);
            while (FSlots[slot].Hash.Low != 0)
                slot = (slot + 1) & (FSlots.size() - 1);
            FSlots[slot] = entry;
        }
    }

    TSlotArray<TSlot> FSlots{256};
    std::size_t FCount = 0;
};

// A set of 64-bit hashes of values too wide to keep (visitor keys), counted only; 0 marks
// a free slot, so a hash of 0 is stored as 1. Two of a million keys share a 64-bit hash
// with a chance of about 10^-8, which a count can bear.
class THashSet {
public:
    void Prefetch(std::uint64_t Hash) const { __builtin_prefetch(&FSlots[Hash & (FSlots.size() - 1)]); }

    void Add(std::uint64_t Hash)
    {
        Hash += Hash == 0;
        for (std::size_t slot = Hash & (FSlots.size() - 1);; slot = (slot + 1) & (FSlots.size() - 1)) {
            if (FSlots[slot] == Hash)
                return;
            if (FSlots[slot] == 0) {
                FSlots[slot] = Hash;
                if (++FCount * 2 > FSlots.size())
                    Grow();
                return;
            }
        }
    }

    // Adds Other's hashes, scattered as TTextTable::AddAll explains.
    void AddAll(const THashSet& Other)
    {
        if (FSlots.size() < Other.FSlots.size())
            Rehash(Other.FSlots.size());
        constexpr auto stride = static_cast<std::size_t>(0x9E3779B97F4A7C15); // odd
        const std::size_t mask = Other.FSlots.size() - 1;
        for (std::size_t k = 0; k <= mask; ++k)
            if (const std::uint64_t hash = Other.FSlots[(k * stride) & mask]; hash != 0)
                Add(hash);
    }

    std::size_t Count() const { return FCount; }

private:
    void Grow() { Rehash(FSlots.size() * 2); }

    void Rehash(std::size_t Size)
    {
        TSlotArray<std::uint64_t> old(Size);
        std::swap(old, FSlots);
        for (const std::uint64_t hash : old) {
            if (hash == 0)
                continue;
            std::size_t slot = hash & (FSlots.size() - 1);
            while (FSlots[slot] != 0)
                slot = (slot + 1) & (FSlots.size() - 1);
            FSlots[slot] = hash;
        }
    }

    TSlotArray<std::uint64_t> FSlots{1024};
    std::size_t FCount = 0;
};
