// SPDX-License-Identifier: MIT
#include "PageBuffer.h"

#include <sys/mman.h>
#include <utility>

namespace {

// Maps anonymous private memory in multiples of 2 MiB and resizes it by remapping pages, so the
// bytes themselves are not copied. New regions come from MapAligned; Reserve may then move a
// region to grow it, while MoveIntoAddressSpace swaps it for a larger reservation. A pointer taken
// from Data is stale after either has moved the region. FData and FCapacity describe the one
// mapping owned, and change only once the system call has succeeded, so a failed growth keeps the
// content.
constexpr std::size_t HugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t Bytes, std::size_t Unit) { return (Bytes + Unit - 1) / Unit * Unit; }

void AdviseHugePages(char* Data, std::size_t Bytes)
{
#ifdef MADV_HUGEPAGE
    ::madvise(Data, Bytes, MADV_HUGEPAGE); // advice only: without it the pages are just smaller
#else
    (void)Data;
    (void)Bytes;
#endif
}

// A fresh mapping that starts on a huge-page boundary, so that all of it can use huge pages.
char* MapAligned(std::size_t Bytes, int ExtraFlags = 0)
{
    // The extra 2 MiB guarantees a boundary inside the mapping wherever the kernel puts it. For 4
    // MiB starting 1 MiB past a boundary, 6 MiB are mapped, then 1 MiB is cut off at the front and
    // 1 MiB at the end.
    void* raw = ::mmap(nullptr, Bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | ExtraFlags,
                       -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    char* start = static_cast<char*>(raw);
    char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::size_t>(start), HugePage));
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    char* tail = aligned + Bytes;
    char* mappedEnd = start + Bytes + HugePage;
    if (mappedEnd > tail)
        ::munmap(tail, static_cast<std::size_t>(mappedEnd - tail));
    AdviseHugePages(aligned, Bytes);
    return aligned;
}

} // namespace

TPageBuffer::~TPageBuffer() { Release(); }

TPageBuffer::TPageBuffer(TPageBuffer&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)), FCapacity(std::exchange(Other.FCapacity, 0))
{
}

TPageBuffer& TPageBuffer::operator=(TPageBuffer&& Other) noexcept
{
    // On self-assignment, Release would unmap the very region about to be taken over.
    if (this != &Other) {
        Release();
        FData = std::exchange(Other.FData, nullptr);
        FCapacity = std::exchange(Other.FCapacity, 0);
    }
    return *this;
}

bool TPageBuffer::Reserve(std::size_t Bytes)
{
    if (Bytes <= FCapacity)
        return true;
    const std::size_t capacity = RoundUp(Bytes, HugePage);
    if (FData == nullptr) {
        FData = MapAligned(capacity);
        if (FData == nullptr)
            return false;
        FCapacity = capacity;
        return true;
    }
    // The old mapping stays valid when this fails, so FData must not be overwritten before the
    // check.
    void* moved = ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        return false;
    FData = static_cast<char*>(moved);
    FCapacity = capacity;
    AdviseHugePages(FData, FCapacity);
    return true;
}

bool TPageBuffer::ReserveAddressSpace(std::size_t Bytes)
{
    // Content may already be there, so an existing region is grown instead of replaced.
    if (FData != nullptr)
        return Reserve(Bytes);
    const std::size_t capacity = RoundUp(Bytes, HugePage);
    FData = MapAligned(capacity, MAP_NORESERVE);
    if (FData == nullptr)
        return Reserve(Bytes);
    FCapacity = capacity;
    return true;
}

bool TPageBuffer::MoveIntoAddressSpace(std::size_t Bytes)
{
    const std::size_t capacity = RoundUp(Bytes, HugePage);
    if (capacity <= FCapacity)
        return true;
    char* region = MapAligned(capacity, MAP_NORESERVE);
    if (region == nullptr)
        return false;
    // The early return leaves FCapacity below capacity here, so the old pages fit inside the
    // region; the rest of it stays reserved for growth.
    if (FData != nullptr) {
        // The old pages replace the start of the new region.
        if (::mremap(FData, FCapacity, FCapacity, MREMAP_MAYMOVE | MREMAP_FIXED, region) == MAP_FAILED) {
            ::munmap(region, capacity);
            return false;
        }
    }
    FData = region;
    FCapacity = capacity;
    return true;
}

void TPageBuffer::ShrinkTo(std::size_t Bytes)
{
    // Rounded up, so the page holding the last kept byte survives: 5 MiB leaves 6 MiB mapped.
    const std::size_t capacity = RoundUp(Bytes, HugePage);
    if (FData == nullptr || capacity >= FCapacity)
        return;
    // mremap rejects a new size of zero.
    if (capacity == 0) {
        Release();
        return;
    }
    if (::mremap(FData, FCapacity, capacity, 0) != MAP_FAILED) // shrinking in place never moves
        FCapacity = capacity;
}

void TPageBuffer::Release()
{
    if (FData != nullptr)
        ::munmap(FData, FCapacity);
    // Clearing both makes a second Release harmless and lets Reserve start afresh.
    FData = nullptr;
    FCapacity = 0;
}
