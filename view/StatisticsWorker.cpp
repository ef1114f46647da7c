// SPDX-License-Identifier: MIT
#include "StatisticsWorker.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Nice steps the count runs below the front's thread (a core shared with it gives the front
// three quarters instead of half).
constexpr int NiceIncrement = 5;

// Linux keeps the nice value per thread, and a thread started from this one (the count's
// helper) inherits it, so the front's thread and the filter's helpers keep theirs. Only a
// hint: if the system refuses it, the priority stays as it was.
void YieldToTheFront()
{
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + NiceIncrement, 19));
}

} // namespace

std::uint64_t TStatisticsWorker::Start(const TWebLog& Log, const TIntegerList& Rows, TDelivery Deliver, bool Growing,
                                       const TShownClock& Clock)
{
    Cancel();
    const std::uint64_t run = ++FRun;
    FGrowing = std::make_shared<std::unique_ptr<TGrowingStatistics>>();
    FDone = std::make_shared<std::atomic<bool>>(false);
    auto count = [&Log, &Rows, run, Growing, Clock, kept = FGrowing, done = FDone,
                  Deliver = std::move(Deliver)](std::stop_token Stop) {
        std::optional<TLogStatistics> stats;
        std::exception_ptr error;
        try {
            if (Growing) {
                auto counts = std::make_unique<TGrowingStatistics>(Log, Clock);
                if (counts->Add(Rows, 0, Rows.Count(), Stop)) {
                    stats = counts->Figures();
                    *kept = std::move(counts);
                }
            } else {
                stats = ComputeLogStatistics(Log, Rows, Stop, StatisticsParallelThreshold, Clock);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done->store(true, std::memory_order_release);
        if (stats || error)
            Deliver(run, std::move(stats), error);
    };
    try {
        FWorker = std::jthread([count](std::stop_token Stop) {
            YieldToTheFront();
            count(std::move(Stop));
        });
    } catch (const std::system_error&) {
        count(std::stop_token());
    }
    return run;
}

void TStatisticsWorker::Cancel()
{
    if (FWorker.joinable()) {
        FWorker.request_stop();
        FWorker.join();
    }
    FGrowing.reset();
}

bool TStatisticsWorker::Settle()
{
    if (!FGrowing || !FDone || !FDone->load(std::memory_order_acquire)) {
        Cancel();
        return false;
    }
    if (FWorker.joinable())
        FWorker.join(); // it has ended its count: at most its delivery is left
    if (!*FGrowing) {
        FGrowing.reset();
        return false;
    }
    return true;
}

bool TStatisticsWorker::Grow(const TWebLog& Log, const TIntegerList& NewRows)
{
    if (FWorker.joinable() || !FGrowing || !*FGrowing || !(*FGrowing)->StillFits(Log)) {
        FGrowing.reset();
        return false;
    }
    if (!(*FGrowing)->Add(NewRows, 0, NewRows.Count())) {
        FGrowing.reset();
        return false;
    }
    return true;
}

std::optional<TLogStatistics> TStatisticsWorker::GrownFigures() const
{
    if (FWorker.joinable() || !FGrowing || !*FGrowing)
        return std::nullopt;
    return (*FGrowing)->Figures();
}
