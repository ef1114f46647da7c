// SPDX-License-Identifier: MIT
#pragma once

#include "SortEntry.h"

// Sorts entries by (Key, Index): an in-place MSD radix sort on the highest eight bits in which
// the keys of a range differ, down to ranges small enough for std::sort. A range of equal
// keys whose Next is knDone ends in index order; one that goes on is left in any order, for
// the settling of runs to order (SortRuns.h). On two threads the counting passes of a large
// range and its buckets are shared out.
void RadixSortByKey(TSortEntry* First, TSortEntry* Last, bool TwoThreads);

// Puts a range whose entries differ in nothing but Index into index order, unless it already is.
void SortByIndex(TSortEntry* First, TSortEntry* Last, bool TwoThreads);

// The same by a bitmap of the indices, kept in the range's own Key fields; false, leaving the
// range alone, when the indices lie too far apart for that or are not all different.
bool SortByIndexBitmap(TSortEntry* First, TSortEntry* Last);

// Whether a range is in index order.
bool InIndexOrder(const TSortEntry* First, const TSortEntry* Last);
