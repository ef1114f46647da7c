// SPDX-License-Identifier: MIT
#include "BackgroundWork.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

// What a run's thread and the waiting thread share. Shared, so that a worker left running
// after Abandon never writes into a frame that is gone.
struct TBackgroundWork::TRun {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    std::exception_ptr Failure;
    std::vector<int> Progress; // reported, not yet handed on
    std::stop_source Stop;
    // Woken with every change; cleared when the work is left running after Abandon, so
    // that it never reaches a waiter that may be gone.
    TWorkWaiter* Waiter = nullptr;

    void Wake()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        if (Waiter != nullptr)
            Waiter->Wake();
    }
};

TBackgroundWork::TBackgroundWork(TWorkWaiter& Waiter)
    : FWaiter(Waiter), FStartThread([](std::function<void()> Work) { return std::thread(std::move(Work)); })
{
}

TBackgroundWork::~TBackgroundWork()
{
    // Only a run left behind by Abandon can still be going; its thread is detached and keeps
    // its own share of the run.
    RequestStop();
}

void TBackgroundWork::RequestStop()
{
    const std::lock_guard<std::mutex> hold(FRunLock);
    if (FRun)
        FRun->Stop.request_stop();
}

void TBackgroundWork::Abandon()
{
    FAbandoned = true;
    RequestStop();
    FWaiter.Wake();
}

TBackgroundWork::TEnd TBackgroundWork::Run(const TWork& Work, const TProgress& Progress)
{
    if (FRunning)
        throw std::logic_error("one piece of work at a time"); // the view defers what comes meanwhile
    auto run = std::make_shared<TRun>();
    run->Waiter = &FWaiter;
    if (FAbandoned)
        run->Stop.request_stop();
    {
        const std::lock_guard<std::mutex> hold(FRunLock);
        FRun = run;
    }
    FRunning = true;
    struct TRunningScope {
        TBackgroundWork& Owner;
        ~TRunningScope()
        {
            Owner.FRunning = false;
            const std::lock_guard<std::mutex> hold(Owner.FRunLock);
            Owner.FRun.reset();
        }
    } running{*this};

    // A copy of the work: a worker left running may outlive the caller's frame.
    auto body = [run, Work] {
        const TProgress report = [&](int Value) {
            {
                const std::lock_guard<std::mutex> hold(run->Lock);
                run->Progress.push_back(Value);
            }
            run->Wake();
        };
        std::exception_ptr failure;
        try {
            Work(run->Stop.get_token(), report);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> hold(run->Lock);
            run->Failure = failure;
            run->Done = true;
        }
        run->Ended.notify_all();
        run->Wake();
    };
    std::thread worker;
    try {
        worker = FStartThread(body);
    } catch (const std::system_error&) {
        // no thread to be had: the work runs here, and reports as it goes
        Work(run->Stop.get_token(), Progress);
        return TEnd::Ended;
    }

    std::vector<int> handed;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(run->Lock);
            handed.swap(run->Progress);
            if (run->Done && handed.empty())
                break;
        }
        for (const int value : handed)
            if (Progress)
                Progress(value);
        handed.clear();
        if (FAbandoned) {
            std::unique_lock<std::mutex> hold(run->Lock);
            if (!run->Ended.wait_for(hold, AbandonGrace, [&] { return run->Done; })) {
                run->Waiter = nullptr;
                hold.unlock();
                worker.detach();
                if (FAbandonHook)
                    FAbandonHook();
                return TEnd::Abandoned;
            }
            continue;
        }
        {
            const std::lock_guard<std::mutex> hold(run->Lock);
            if (run->Done || !run->Progress.empty())
                continue;
        }
        FWaiter.WaitForWake();
    }
    worker.join();
    if (run->Failure)
        std::rethrow_exception(run->Failure);
    return TEnd::Ended;
}
