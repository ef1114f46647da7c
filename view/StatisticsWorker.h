// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"
#include "statistics/LogStatistics.h"

#include <cstdint>
#include <exception>
#include <functional>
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
    std::uint64_t Start(const TWebLog& Log, const TIntegerList& Rows, TDelivery Deliver);
    void Cancel();
    bool Running() const { return FWorker.joinable(); }
    std::uint64_t LastRun() const { return FRun; }

private:
    std::jthread FWorker;
    std::uint64_t FRun = 0;
};
