// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "base/Progress.h"
#include "logstore/WebLog.h"

#include <cstdint>
#include <functional>
#include <stop_token>

// How a column orders its records.
enum TSortKind : std::uint8_t {
    soChronological, // date, time: by date, then time; a malformed date before every date
    soNumeric,       // status, byte counts, time taken: "-" and any non-number before every number
    soText,          // everything else: bytes, with ASCII letters folded
};

TSortKind SortKindOf(int Column);

// Three-way comparison of two records in the order of Column (negative, 0, positive); 0 for
// records that the column does not tell apart, which a sort leaves in file order.
int CompareRecords(const TLogRecord& A, const TLogRecord& B, int Column);

using TSortProgress = TProgress;

// Reorders the shown record indices of a view by one column. Ties always keep file order
// (ascending record index), also in descending order, which reverses only the column's
// order: a descending sort by status lists the 500s, then the 404s, each in file order.
// The sort costs 16 bytes per index on top of the list; a large list is sorted on two threads.
class TRecordSort {
public:
    // Column -1 is file order. False when Stop was requested, leaving Indices as it was.
    bool Run(const TWebLog& Log, int Column, bool Descending, TIntegerList& Indices,
             const TSortProgress& Progress = {}, std::stop_token Stop = {});

    // Lists with fewer indices are sorted on the calling thread alone.
    void SetParallelThreshold(std::int32_t Indices) { FParallelThreshold = Indices; }

private:
    std::int32_t FParallelThreshold = 1 << 16;
};
