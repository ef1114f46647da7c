// SPDX-License-Identifier: MIT
#pragma once

#include "SlotArray.h"
#include "base/KeyedHash.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

// The tables the statistics count distinct values in: open addressing with linear probing,
// grown when three quarters full (the hash set: doubled when half full). A key is known by its
// 64-bit hash alone: the text it was first seen in lies anywhere in a log of gigabytes, and
// comparing it would cost a cache miss per record and table. Two of a million keys share a
// 64-bit hash with a chance of about 3 * 10^-8, and then two values are counted as one,
// which figures meant for a glance can bear; a 128-bit hash would make the slots of a
// million distinct URIs and referers half as large again. No text is kept: a value is named
// by the record it was first counted in (see TStatsAccumulator).
//
// The keys are texts a visitor chooses, so the hash is keyed (THashText): with a hash he
// could invert, he would send texts that all pick one home slot, and each probe would pass
// them all (200,000 crafted agents and referers took 46 s where random ones take 0.16 s), or
// texts of one hash that would be counted as one value.

using TTextHash = std::uint64_t; // 0: a free slot (THashText never gives it)

class THashText {
public:
    TTextHash operator()(std::string_view Text) const { return NotFree(FHash(Text)); }
    // The hash of a fixed-size key made of other hashes (a visitor: address, agent, day).
    TTextHash operator()(const void* Key, std::size_t Size) const { return NotFree(FHash(Key, Size)); }

private:
    static TTextHash NotFree(TTextHash Hash) { return Hash + (Hash == 0); }
    TKeyedHash FHash;
};

template <typename TValue>
class TTextTable {
public:
    struct TSlot {
        TTextHash Hash = 0;
        TValue Value{};
    };

    // Starts the fetch of the slot Hash lands on, ahead of its FindOrAdd.
    void Prefetch(TTextHash Hash) const { SegmentOf(Hash).Prefetch(Hash); }

    // The value of the key whose hash is Hash; a new key starts with a value-initialised
    // TValue and Fresh set.
    TValue& FindOrAdd(TTextHash Hash, bool& Fresh)
    {
        TValue& value = SegmentOf(Hash).FindOrAdd(Hash, Fresh);
        FCount += Fresh;
        return value;
    }

    // The value of the key whose hash is Hash; null when it was never added.
    const TValue* Find(TTextHash Hash) const { return SegmentOf(Hash).Find(Hash); }

    std::size_t Count() const { return FCount; }
    template <typename TVisit>
    void ForEach(TVisit&& Visit) const
    {
        for (const TSegment& segment : FSegments)
            for (const TSlot& entry : segment.Slots())
                if (entry.Hash != 0)
                    Visit(entry);
    }

private:
    // The table is split by the hash into segments that grow on their own. A growing
    // segment holds its old and its new slots at once: an eighth of the table doing so,
    // rather than all of it, keeps the peak memory near the final size. An eighth of a
    // million-URI table still fills several huge pages (see TSlotArray).
    static constexpr int SegmentBits = 3;

    class TSegment {
    public:
        void Prefetch(TTextHash Hash) const { __builtin_prefetch(&FSlots[Home(Hash)]); }

        TValue& FindOrAdd(TTextHash Hash, bool& Fresh)
        {
            for (std::size_t slot = Home(Hash);; slot = Next(slot)) {
                TSlot& entry = FSlots[slot];
                if (entry.Hash == Hash) {
                    Fresh = false;
                    return entry.Value;
                }
                if (entry.Hash == 0)
                    return Add(Hash, slot, Fresh);
            }
        }

        const TValue* Find(TTextHash Hash) const
        {
            for (std::size_t slot = Home(Hash);; slot = Next(slot)) {
                const TSlot& entry = FSlots[slot];
                if (entry.Hash == Hash)
                    return &entry.Value;
                if (entry.Hash == 0)
                    return nullptr;
            }
        }

        const TSlotArray<TSlot>& Slots() const { return FSlots; }

    private:
        // Kept out of line, so that the search above inlines into the counting loop.
        [[gnu::noinline]] TValue& Add(TTextHash Hash, std::size_t FreeSlot, bool& Fresh)
        {
            if ((FCount + 1) * 4 > FSlots.size() * 3) {
                Rehash(TSlotArray<TSlot>::GrownSize(FSlots.size()));
                FreeSlot = Home(Hash);
                while (FSlots[FreeSlot].Hash != 0)
                    FreeSlot = Next(FreeSlot);
            }
            ++FCount;
            TSlot& entry = FSlots[FreeSlot];
            entry.Hash = Hash;
            entry.Value = TValue{};
            Fresh = true;
            return entry.Value;
        }

        // A key's first slot, from the top bits of its hash scaled to the size (Lemire's
        // fastrange), which lets a large segment fill whole huge pages.
        std::size_t Home(TTextHash Hash) const
        {
            return static_cast<std::size_t>((static_cast<unsigned __int128>(Hash) * FSlots.size()) >> 64);
        }
        std::size_t Next(std::size_t Slot) const { return Slot + 1 == FSlots.size() ? 0 : Slot + 1; }

        void Rehash(std::size_t Size)
        {
            TSlotArray<TSlot> old(Size);
            std::swap(old, FSlots);
            for (const TSlot& entry : old) {
                if (entry.Hash == 0)
                    continue;
                std::size_t slot = Home(entry.Hash);
                while (FSlots[slot].Hash != 0)
                    slot = Next(slot);
                FSlots[slot] = entry;
            }
        }

        TSlotArray<TSlot> FSlots{32};
        std::size_t FCount = 0;
    };

    // The low bits: the top ones choose the slot.
    TSegment& SegmentOf(TTextHash Hash) { return FSegments[Hash & (FSegments.size() - 1)]; }
    const TSegment& SegmentOf(TTextHash Hash) const { return FSegments[Hash & (FSegments.size() - 1)]; }

    std::array<TSegment, std::size_t{1} << SegmentBits> FSegments;
    std::size_t FCount = 0;
};

// A set of 64-bit hashes of values too wide to keep (visitor keys, THashText), counted only;
// 0 marks a free slot, so a hash of 0 is stored as 1. Two of a million keys share a 64-bit hash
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
