// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"
#include "statistics/GrowingStatistics.h"
#include "statistics/LogStatistics.h"

#include <cstdint>
#include <exception>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Computes the figures of the shown rows on a worker thread while the front stays usable. The
// worker reads the store and the rows, so whoever changes either cancels it first (Cancel
// stops and joins it). The worker runs a few nice steps below the thread that starts it: the
// figures can wait, a list behind its scroll bar cannot.
class TStatisticsWorker {
public:
    // Called on the worker with the figures, or with the error that ended the count; never for
    // a count that was stopped. Run tells which start it answers.
    using TDelivery = std::function<void(std::uint64_t Run, std::optional<TLogStatistics> Stats, std::exception_ptr Error)>;

    TStatisticsWorker() = default;
    ~TStatisticsWorker() { Cancel(); }
    TStatisticsWorker(const TStatisticsWorker&) = delete;
    TStatisticsWorker& operator=(const TStatisticsWorker&) = delete;

    // Cancels a count still running and starts counting Rows of Log; returns the run's number.
    // With no thread to be had the figures are counted here and delivered the same way.
    // Growing (a followed log): the counts are kept for Grow, counted on one thread.
    // Clock: the zone of the time axis.
    std::uint64_t Start(const TWebLog& Log, const TIntegerList& Rows, TDelivery Deliver, bool Growing = false,
                        const TShownClock& Clock = {});
    void Cancel();
    // Once a growing count has ended: adds NewRows (records, in any order) to its counts, on
    // the calling thread, at the cost of the new rows. False when there is no such count (none,
    // still running, not growing, stopped, or the log's columns changed): then count again.
    // Whoever changes the rows first calls Settle.
    bool Grow(const TWebLog& Log, const TIntegerList& NewRows);
    // The figures of every row a growing count has counted, once it has ended; empty without
    // one. Made when asked: ranking the tables costs more than adding a batch to them.
    std::optional<TLogStatistics> GrownFigures() const;
    // Before the rows change: joins a count that has ended, keeping its counts for Grow, and
    // cancels one still running. True when counts were kept.
    bool Settle();
    bool Running() const { return FWorker.joinable(); }
    std::uint64_t LastRun() const { return FRun; }

private:
    std::jthread FWorker;
    std::uint64_t FRun = 0;
    // The growing count's counts, set by the worker when its count is complete.
    std::shared_ptr<std::unique_ptr<TGrowingStatistics>> FGrowing;
    std::shared_ptr<std::atomic<bool>> FDone; // the worker's count has ended
};
