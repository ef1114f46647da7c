// SPDX-License-Identifier: MIT
#pragma once

#include "LogStatistics.h"
#include "StatsAccumulator.h"

#include <stop_token>

// The figures of a list that grows at its end or anywhere (a followed log): the running counts
// of the rows counted so far are kept, and new rows are added to them, at the cost of the new
// rows. The figures of rows counted in pieces are those of ComputeLogStatistics over all of
// them, while the log declares the same columns (a header block that adds time-taken to the
// log changes how URIs are counted: count again). The counts hold views into the store's
// texts, which never move while it grows.
class TGrowingStatistics {
public:
    explicit TGrowingStatistics(const TWebLog& Log, const TShownClock& Clock = {});

    // Counts rows [Begin, End) of Rows on the calling thread; false when Stop was requested
    // (the counts are then incomplete: count again).
    bool Add(const TIntegerList& Rows, std::int32_t Begin, std::int32_t End, std::stop_token Stop = {});
    // The figures of every row added.
    TLogStatistics Figures() const;
    // Whether the figures would be counted the same way for Log as it is now.
    bool StillFits(const TWebLog& Log) const { return &Log == &FLog && Log.HasField(colTimeTaken) == FTimed; }

private:
    const TWebLog& FLog;
    bool FTimed;
    TStatsAccumulator FCounts;
};
