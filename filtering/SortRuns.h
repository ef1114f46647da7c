// SPDX-License-Identifier: MIT
#pragma once

#include "SortEntry.h"
#include "SortKeys.h"

#include <cstdint>
#include <stop_token>

// Settles the runs of equal keys of Entries[0, Count), which are sorted by (Key, Index) with
// the first keys of Keys: a run whose keys go on is ranked, or given the keys of its next
// bytes or next stage and sorted again, until no run needs more. False when stopped. The
// work done is added to Work.
//
// Runs never mix, so they can be settled on separate threads: a run of at least BigRun
// entries is settled on both threads a step at a time, the smaller ones are taken from a
// shared list by both threads.
//
// The work stays near linear in the bytes of the texts, whatever they hold: a step measures
// the prefix its texts share once folded (doubling how far it looks, so that it never reads
// much past what they share) and goes past it; a run whose ranking failed is ranked again
// only once its size has halved, so a text takes part in a failed ranking a few times at most.
bool SettleRuns(const TSortKeys& Keys, TSortEntry* Entries, std::int32_t Count, bool TwoThreads,
                std::int32_t BigRun, std::stop_token Stop, TSortWork& Work);
