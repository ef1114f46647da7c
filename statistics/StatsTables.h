// SPDX-License-Identifier: MIT
#pragma once

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <string_view>
#include <vector>

// The tables the statistics count distinct values in: open addressing with linear probing,
// grown by doubling when three quarters full (the hash set: half). A key is known by its
// 128-bit XXH3 hash alone: the text it was first seen in lies anywhere in a log of
// gigabytes, and comparing it would cost a cache miss per record and table, while two of a
// billion keys share a 128-bit hash with a chance of about 10^-21. The view of the first
// text is kept to name the value.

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
        const char* Text = nullptr;
        std::uint32_t Length = 0;
        TValue Value{};

        std::string_view Key() const { return {Text, Length}; }
    };

    // Starts the fetch of the slot Hash lands on, ahead of its FindOrAdd.
    void Prefetch(const TTextHash& Hash) const { __builtin_prefetch(&FSlots[Hash.Low & (FSlots.size() - 1)]); }

    // The value of Key, whose hash is Hash; a new key starts with a value-initialised TValue
    // and Fresh set.
    TValue& FindOrAdd(std::string_view Key, const TTextHash& Hash, bool& Fresh)
    {
        for (std::size_t slot = Hash.Low & (FSlots.size() - 1);; slot = (slot + 1) & (FSlots.size() - 1)) {
            TSlot& entry = FSlots[slot];
            if (entry.Hash.Low == 0) {
                if ((FCount + 1) * 4 > FSlots.size() * 3) {
                    Grow();
                    return FindOrAdd(Key, Hash, Fresh);
                }
                ++FCount;
                entry.Hash = Hash;
                entry.Text = Key.data();
                entry.Length = static_cast<std::uint32_t>(Key.size()); // fields are far shorter than 4 GiB
                Fresh = true;
                return entry.Value;
            }
            if (entry.Hash == Hash) {
                Fresh = false;
                return entry.Value;
            }
        }
    }

    // Makes room for Count keys without growing on the way.
    void Reserve(std::size_t Count)
    {
        std::size_t size = FSlots.size();
        while (Count * 4 > size * 3)
            size *= 2;
        if (size != FSlots.size())
            Rehash(size);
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
        std::vector<TSlot> old(Size);
        old.swap(FSlots);
        for (const TSlot& entry : old) {
            if (entry.Hash.Low == 0)
                continue;
            std::size_t slot = entry.Hash.Low & (FSlots.size() - 1);
            while (FSlots[slot].Hash.Low != 0)
                slot = (slot + 1) & (FSlots.size() - 1);
            FSlots[slot] = entry;
        }
    }

    std::vector<TSlot> FSlots = std::vector<TSlot>(256);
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

    void AddAll(const THashSet& Other)
    {
        Reserve(FCount + Other.FCount);
        for (const std::uint64_t hash : Other.FSlots)
            if (hash != 0)
                Add(hash);
    }

    // Makes room for Count hashes without growing on the way.
    void Reserve(std::size_t Count)
    {
        std::size_t size = FSlots.size();
        while (Count * 2 >= size)
            size *= 2;
        if (size != FSlots.size())
            Rehash(size);
    }

    std::size_t Count() const { return FCount; }

private:
    void Grow() { Rehash(FSlots.size() * 2); }

    void Rehash(std::size_t Size)
    {
        std::vector<std::uint64_t> old(Size);
        old.swap(FSlots);
        for (const std::uint64_t hash : old) {
            if (hash == 0)
                continue;
            std::size_t slot = hash & (FSlots.size() - 1);
            while (FSlots[slot] != 0)
                slot = (slot + 1) & (FSlots.size() - 1);
            FSlots[slot] = hash;
        }
    }

    std::vector<std::uint64_t> FSlots = std::vector<std::uint64_t>(1024);
    std::size_t FCount = 0;
};
