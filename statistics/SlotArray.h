// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/PageBuffer.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

// The slots of a statistics table. Large arrays are mapped on huge pages (TPageBuffer): a
// table of a million URIs is probed at random, and at 4 KiB pages nearly every probe would
// miss the TLB as well as the cache. Fresh mapped pages are zero, so every slot of a new
// array is zero bytes (small arrays are value-initialised): the tables mark a free slot by
// a zero hash and set a slot's value when its key is added.
template <typename TSlot>
class TSlotArray {
    static_assert(std::is_trivially_copyable_v<TSlot> && std::is_trivially_destructible_v<TSlot>,
                  "slots live in raw mapped memory");

public:
    // Below this the pages are not worth a mapping of their own.
    static constexpr std::size_t MappedBytes = std::size_t{2} << 20;

    explicit TSlotArray(std::size_t Size) : FSize(Size)
    {
        if (Size * sizeof(TSlot) < MappedBytes) {
            FSmall.resize(Size);
            FData = FSmall.data();
            return;
        }
        if (!FLarge.Reserve(Size * sizeof(TSlot)))
            throw std::bad_alloc();
        FData = reinterpret_cast<TSlot*>(FLarge.Data());
    }

    std::size_t size() const { return FSize; }
    TSlot& operator[](std::size_t Index) { return FData[Index]; }
    const TSlot& operator[](std::size_t Index) const { return FData[Index]; }
    const TSlot* begin() const { return FData; }
    const TSlot* end() const { return FData + FSize; }

private:
    // Moving a vector or a page buffer keeps its storage, so FData stays valid when moved.
    std::vector<TSlot> FSmall;
    TPageBuffer FLarge;
    TSlot* FData = nullptr;
    std::size_t FSize = 0;
};
