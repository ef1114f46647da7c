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

std::uint64_t TStatisticsWorker::Start(const TWebLog& Log, const TIntegerList& Rows, TDelivery Deliver)
{
    Cancel();
    const std::uint64_t run = ++FRun;
    auto count = [&Log, &Rows, run, Deliver = std::move(Deliver)](std::stop_token Stop) {
        std::optional<TLogStatistics> stats;
        std::exception_ptr error;
        try {
            stats = ComputeLogStatistics(Log, Rows, Stop);
        } catch (...) {
            error = std::current_exception();
        }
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
}
