// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "base/Progress.h"
#include "logstore/WebLog.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

// How a column orders its records.
enum TSortKind : std::uint8_t {
    soChronological, // date, time: by date, then time; a text that is no date or no time
                     // (text/LogDateTime.h) before every one, such texts in text order
    soNumeric,       // status, byte counts, time taken: "-" and any non-number (text/LogNumber.h)
                     // before every number, in text order; numbers exactly by value, however long
    soText,          // everything else: text order (text/TextOrder.h)
};

TSortKind SortKindOf(int Column);

// Three-way comparison of records A and B of Log in the order of Column (negative, 0,
// positive); 0 for records that the column does not tell apart, which a sort leaves in file
// order. Texts are folded by the encoding of each record's own file.
int CompareRecords(const TWebLog& Log, std::int32_t A, std::int32_t B, int Column);

using TSortProgress = TProgress;

// What the last sort did, counted as it went, so that tests and benchmarks can see how the
// work grows with the input without timing it: keys made, comparisons of whole texts, and
// bytes of text read past the keys (common prefixes measured, texts ranked).
struct TSortWork {
    std::uint64_t Keys = 0;
    std::uint64_t Comparisons = 0;
    std::uint64_t TextBytes = 0;
};

// The first key (filtering/SortKeys.h) of each index after a sort, in the sorted order. Keys
// that differ order their records without reading them: a view keeps them beside its rows, so
// that following finds the places of new rows among millions (SortedMerge.h).
using TFirstKeys = std::vector<std::uint64_t>;

// Reorders the shown record indices of a view by one column. Ties always keep file order
// (ascending record index), also in descending order, which reverses only the column's
// order: a descending sort by status lists the 500s, then the 404s, each in file order.
// The sort costs 16 bytes per index on top of the list; a large list is sorted on two threads.
//
// How: every index gets the first key of its record (filtering/SortKeys.h), the keys are
// radix sorted (RadixSort.h), and the runs of equal keys are settled by further keys or by
// ranking their texts (SortRuns.h).
class TRecordSort {
public:
    // Column -1 is file order. False when Stop was requested, leaving Indices as it was.
    // FirstKeys, when given, gets the first keys of the sorted indices (8 bytes each); it is
    // emptied for file order and when stopped.
    bool Run(const TWebLog& Log, int Column, bool Descending, TIntegerList& Indices,
             const TSortProgress& Progress = {}, std::stop_token Stop = {}, TFirstKeys* FirstKeys = nullptr);

    // Lists with fewer indices are sorted on the calling thread alone.
    void SetParallelThreshold(std::int32_t Indices) { FParallelThreshold = Indices; }

    const TSortWork& Work() const { return FWork; }

private:
    std::int32_t FParallelThreshold = 1 << 16;
    TSortWork FWork;
};
