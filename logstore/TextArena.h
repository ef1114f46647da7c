// SPDX-License-Identifier: MIT
#pragma once

#include "PageBuffer.h"

#include <cstddef>
#include <mutex>
#include <vector>

// The buffers of a store's texts. Texts share large regions (chunks), one after another:
// a mapping of its own per file would cost a 2 MiB huge page for a log of 450 bytes, and
// the kernel's limit on mappings (about 65,000) would end the load of a big folder. A text
// larger than a quarter of a chunk gets a chunk of its own. Chunks are address space until
// written, and texts are freed all together (Release), as the store frees them. Taken from
// two threads at once: the decoder's and the parser's.
class TTextArena {
public:
    static constexpr std::size_t ChunkBytes = std::size_t{32} << 20;
    static constexpr std::size_t Alignment = 64;

    TTextArena() = default;
    TTextArena(const TTextArena&) = delete;
    TTextArena& operator=(const TTextArena&) = delete;

    // Room for Bytes bytes that never moves until Release; null when memory is short.
    char* Allocate(std::size_t Bytes);
    void Release();
    // How many chunks are mapped (for checks of the sharing).
    std::size_t ChunkCount() const;

private:
    mutable std::mutex FLock;
    std::vector<TPageBuffer> FChunks;
    char* FFree = nullptr; // the unused rest of the current chunk
    std::size_t FFreeBytes = 0;
};
