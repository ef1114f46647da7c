// SPDX-License-Identifier: MIT
#pragma once

#include "base/HelperThread.h"

#include <cstdint>

// What equal keys leave open: nothing, the next bytes of the same text, or the next stage
// of the column's order (the time after a date that is no date, the digits of a number too
// large for a key).
enum TKeyNext : std::uint32_t { knDone, knRefine, knNextStage };

// One index to sort with a key whose order never contradicts the column's: a smaller key is
// a smaller record. Entries sort by (Key, Index); a run of equal keys is then settled as
// Next says (the same for every key of the run, since Next follows from the key).
struct TSortEntry {
    std::uint64_t Key;
    std::int32_t Index;
    std::uint32_t Next;
};
static_assert(sizeof(TSortEntry) == 16, "the sort costs 16 bytes per shown record");

inline bool operator<(const TSortEntry& A, const TSortEntry& B)
{
    return A.Key != B.Key ? A.Key < B.Key : A.Index < B.Index;
}

// Calls Work(Begin, End, Part) for the whole range as part 0, or on two threads for its two
// halves as parts 0 and 1.
template <typename TWork>
void ForParts(std::int32_t Begin, std::int32_t End, bool TwoThreads, TWork&& Work)
{
    if (!TwoThreads) {
        Work(Begin, End, 0);
        return;
    }
    const std::int32_t middle = Begin + (End - Begin) / 2;
    RunOnTwoThreads([&] { Work(middle, End, 1); }, [&] { Work(Begin, middle, 0); });
}

// Records are read in the entries' order, which after a sort is random: the record is
// fetched ahead, and the field's bytes a little less far ahead.
constexpr std::int32_t RecordAhead = 16;
constexpr std::int32_t BytesAhead = 8;
