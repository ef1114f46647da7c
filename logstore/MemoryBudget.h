// SPDX-License-Identifier: MIT
#pragma once

#include "LineEnds.h"
#include "LogRecord.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

// The memory one load may take: what was available when it began. Whoever brings text in
// (the reader, the decoder) pays for each block before the parser sees it: its bytes, and a
// record for each of its lines, which the parser will write. A load that would outgrow the
// memory therefore stops with the records of the text it has, instead of meeting the
// kernel's OOM killer; the reader, which runs ahead, cannot take the room the records of
// its text need. Only written pages count: address space reserved for a text or the record
// array costs nothing until it is used. Charged from two threads at once.
class TMemoryBudget {
public:
    static constexpr std::uint64_t Unlimited = std::numeric_limits<std::uint64_t>::max();

    // Starts a new load that may take Limit bytes.
    void Reset(std::uint64_t Limit)
    {
        FLimit = Limit;
        FUsed.store(0, std::memory_order_relaxed);
    }
    // Takes Bytes from what is left; false, taking nothing, when that is not enough.
    bool Charge(std::uint64_t Bytes)
    {
        std::uint64_t used = FUsed.load(std::memory_order_relaxed);
        do {
            if (Bytes > FLimit - std::min(used, FLimit))
                return false;
        } while (!FUsed.compare_exchange_weak(used, used + Bytes, std::memory_order_relaxed));
        return true;
    }
    // Takes what a block of text costs the store: its bytes and a record per line.
    bool ChargeText(const char* Text, std::size_t Size)
    {
        return Charge(Size + CountLineEnds(Text, Size) * sizeof(TLogRecord));
    }
    std::uint64_t Used() const { return FUsed.load(std::memory_order_relaxed); }
    std::uint64_t Left() const { return FLimit - std::min(Used(), FLimit); }

private:
    std::uint64_t FLimit = Unlimited;
    std::atomic<std::uint64_t> FUsed{0};
};
