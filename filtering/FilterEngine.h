// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "RecordTest.h"
#include "SearchQuery.h"
#include "base/Progress.h"
#include "SmartSearch.h"
#include "logstore/WebLog.h"

#include <cstdint>
#include <functional>
#include <vector>

// Called with each growth of the progress value (i * 20) div N, after record i was tested:
// at most 19 times a run, with rising values from 1 to 19, always on the calling thread.
using TFilterProgress = TProgress;

// Chooses the records a view shows. A run empties Indices and fills it with the indices of
// the records that pass (TRecordTest), in ascending order. The search (the smart search of
// a free text, or an expression of column terms, CompileSearch) is encoded once for each
// encoding the store's files have, and each file's records are tested with the search in
// its own encoding, so one search finds a word in UTF-8 and GB18030 logs alike.
// Large stores are walked in two halves on two threads, or on the calling thread alone when
// no second thread can be had; the list and the progress calls are exactly those of a walk
// from first to last, and an error on the helper thread is thrown to the caller. The engine
// keeps the crawler flags of the store it last saw.
class TFilterEngine {
public:
    // Compiles the search (CompileSearch), then walks. Returns the classification the run
    // used (the keyword as typed; skNone for an expression); skNone and an empty keyword for
    // an empty store, whose search text is not even looked at. A search that cannot be run
    // throws ESearchError before Indices is touched.
    TSmartSearch Run(const TWebLog& Log, const TFilterSettings& Settings, TIntegerList& Indices,
                     const TFilterProgress& Progress = {});
    // Walks with a search compiled for Log (its text is Settings.SearchText).
    void Run(const TWebLog& Log, const TFilterSettings& Settings, const TSearchQuery& Query, TIntegerList& Indices,
             const TFilterProgress& Progress = {});

    // Appends to Indices the records of [Begin, End) that pass, in ascending order, on the
    // calling thread: the new records of a followed store. The search is compiled for Log as
    // it is now (its files).
    void RunRange(const TWebLog& Log, const TFilterSettings& Settings, const TSearchQuery& Query, std::int32_t Begin,
                  std::int32_t End, TIntegerList& Indices);

    // Stores with fewer records are walked on the calling thread alone.
    void SetParallelThreshold(std::int32_t Records) { FParallelThreshold = Records; }

private:
    const std::uint8_t* CrawlerFlags(const TWebLog& Log);

    std::int32_t FParallelThreshold = 1 << 16;
    std::vector<std::uint8_t> FCrawlerFlags;
    const TWebLog* FFlagsLog = nullptr;
    std::uint64_t FFlagsGeneration = 0;
};
