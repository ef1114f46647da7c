// SPDX-License-Identifier: MIT
#include "TextArena.h"

#include <new>

// Cuts texts from the current chunk by advancing FFree, under a lock that also covers Release and
// ChunkCount. Growing FChunks moves only the buffer objects, not their mappings, so texts already
// handed out keep their addresses.
char* TTextArena::Allocate(std::size_t Bytes)
{
    // Keeps FFree aligned for the next text: 450 bytes take 512.
    const std::size_t rounded = (Bytes + Alignment - 1) / Alignment * Alignment;
    const std::lock_guard lock(FLock);
    try {
        if (rounded > ChunkBytes / 4) { // the current chunk stays current for the small ones
            TPageBuffer& own = FChunks.emplace_back();
            if (!own.Reserve(rounded)) {
                // A chunk without memory must not stay in the list or be counted.
                FChunks.pop_back();
                return nullptr;
            }
            return own.Data();
        }
        // The old chunk's unused rest, under 8 MiB, is abandoned.
        if (rounded > FFreeBytes) {
            TPageBuffer& chunk = FChunks.emplace_back();
            if (!chunk.Reserve(ChunkBytes)) {
                FChunks.pop_back();
                return nullptr;
            }
            FFree = chunk.Data();
            FFreeBytes = chunk.Capacity();
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    char* text = FFree;
    FFree += rounded;
    FFreeBytes -= rounded;
    return text;
}

void TTextArena::Release()
{
    const std::lock_guard lock(FLock);
    FChunks.clear();
    FFree = nullptr;
    FFreeBytes = 0;
}

std::size_t TTextArena::ChunkCount() const
{
    const std::lock_guard lock(FLock);
    return FChunks.size();
}
