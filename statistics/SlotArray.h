// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/PageBuffer.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <utility>
#include <vector>

// An anonymous mapping of its own, unmapped when destroyed: memory given back to the
// system at once, where freed heap blocks of a megabyte stay with the process.
class TPlainMapping {
public:
    TPlainMapping() = default;
    explicit TPlainMapping(std::size_t Bytes) : FBytes(Bytes)
    {
        void* data = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        FData = data;
    }
    TPlainMapping(TPlainMapping&& Other) noexcept
        : FData(std::exchange(Other.FData, nullptr)), FBytes(std::exchange(Other.FBytes, 0))
    {
    }
    TPlainMapping& operator=(TPlainMapping&& Other) noexcept
    {
        std::swap(FData, Other.FData);
        std::swap(FBytes, Other.FBytes);
        return *this;
    }
    ~TPlainMapping()
    {
        if (FData != nullptr)
            ::munmap(FData, FBytes);
    }
    void* Data() const { return FData; }

private:
    void* FData = nullptr;
    std::size_t FBytes = 0;
};

// The slots of a statistics table. Large arrays are mapped on huge pages (TPageBuffer): a
// table of a million URIs is probed at random, and at 4 KiB pages nearly every probe would
// miss the TLB as well as the cache. Arrays of a megabyte or so are mapped on their own:
// a growing table frees them one after another, and freed heap blocks that large stay
// with the process; smaller ones come from the heap, which hands them out again without a
// page fault. Fresh mapped pages are zero, so every slot of a new array is zero bytes (small
// arrays are value-initialised): the tables mark a free slot by a zero hash and set a slot's
// value when its key is added.
template <typename TSlot>
class TSlotArray {
    static_assert(std::is_trivially_copyable_v<TSlot> && std::is_trivially_destructible_v<TSlot>,
                  "slots live in raw mapped memory");

public:
    // From these sizes on an array is mapped on its own, and on huge pages.
    static constexpr std::size_t PlainMappedBytes = std::size_t{512} << 10;
    static constexpr std::size_t MappedBytes = std::size_t{2} << 20;

    explicit TSlotArray(std::size_t Size) : FSize(Size)
    {
        const std::size_t bytes = Size * sizeof(TSlot);
        if (bytes < PlainMappedBytes) {
            FSmall.resize(Size);
            FData = FSmall.data();
        } else if (bytes < MappedBytes) {
            FMiddle = TPlainMapping(bytes);
            FData = static_cast<TSlot*>(FMiddle.Data());
        } else {
            if (!FLarge.Reserve(bytes))
                throw std::bad_alloc();
            FData = reinterpret_cast<TSlot*>(FLarge.Data());
        }
    }

    // The size a table of Size slots grows to, always larger. Four times as large while
    // below a huge page: every size on the way is rehashed and faulted in, and a table of
    // a megabyte costs little held too large. Then whole huge pages (each is paid for in
    // full once touched), about half as many again.
    static std::size_t GrownSize(std::size_t Size)
    {
        const std::size_t perPage = MappedBytes / sizeof(TSlot);
        if (Size < perPage)
            return std::min(4 * Size, perPage);
        const std::size_t pages = std::max((3 * Size / 2 + perPage / 2) / perPage, Size / perPage + 1);
        return pages * perPage;
    }

    std::size_t size() const { return FSize; }
    TSlot& operator[](std::size_t Index) { return FData[Index]; }
    const TSlot& operator[](std::size_t Index) const { return FData[Index]; }
    const TSlot* begin() const { return FData; }
    const TSlot* end() const { return FData + FSize; }

private:
    // Moving a vector or a mapping keeps its storage, so FData stays valid when moved.
    std::vector<TSlot> FSmall;
    TPlainMapping FMiddle;
    TPageBuffer FLarge;
    TSlot* FData = nullptr;
    std::size_t FSize = 0;
};
