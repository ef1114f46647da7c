// SPDX-License-Identifier: MIT
#include "support/ActingWaiter.h"
#include "view/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The work runs on a thread of its own while Run holds the caller, and each progress value is
// handed back to the caller's thread. So worker and values need no lock: worker is read only after
// Run has returned, and values is touched by one thread alone.
TEST(BackgroundWorkTest, ProgressReachesTheCallingThreadInOrderAndAnErrorIsRethrown)
{
    TBlockingWaiter waiter;
    TBackgroundWork work(waiter);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> values;
    std::thread::id worker;
    work.Run(
        [&](std::stop_token, const TProgress& Progress) {
            worker = std::this_thread::get_id();
            for (const int value : {6, 13, 19})
                Progress(value);
        },
        [&](int Value) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            values.push_back(Value);
        });
    EXPECT_NE(worker, caller);
    EXPECT_EQ(values, (std::vector<int>{6, 13, 19}));
    EXPECT_FALSE(work.Running());

    // An exception that left a std::thread's function would end the process, so the error has to
    // be caught on the worker and thrown again from Run. The same object serves a second run, here
    // without a progress callback.
    EXPECT_THROW(work.Run([](std::stop_token, const TProgress&) { throw std::runtime_error("broken"); }),
                 std::runtime_error);
}

TEST(BackgroundWorkTest, WithoutAThreadTheWorkRunsOnTheCallingThread)
{
    TBlockingWaiter waiter;
    TBackgroundWork work(waiter);
    // Throws what std::thread's constructor throws when the system has no thread to give. Run has
    // to take that as a reason to call the work itself, with progress still delivered.
    work.SetThreadStart([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    std::thread::id ran;
    int reported = 0;
    work.Run([&](std::stop_token, const TProgress& Progress) {
        ran = std::this_thread::get_id();
        Progress(5);
    },
             [&](int Value) { reported = Value; });
    EXPECT_EQ(ran, std::this_thread::get_id());
    EXPECT_EQ(reported, 5);
}

TEST(BackgroundWorkTest, AWorkThatStopsForAbandonEndsTheRunAndOneThatDoesNotIsLeftBehind)
{
    TActingWaiter waiter;
    TBackgroundWork work(waiter);
    bool hookCalled = false;
    work.SetAbandonHook([&] { hookCalled = true; });

    // Stops when asked: the run ends normally, the hook is not called.
    waiter.Meanwhile = [&] { work.Abandon(); };
    EXPECT_EQ(work.Run([](std::stop_token Stop, const TProgress&) {
        while (!Stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }),
              TBackgroundWork::TEnd::Ended);
    EXPECT_FALSE(hookCalled);

    // A read no stop reaches: after the grace the worker is left running.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds release by value: the worker outlives Run and perhaps this test, so a
    // reference to a local would dangle.
    EXPECT_EQ(work.Run([release](std::stop_token, const TProgress&) {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }),
              TBackgroundWork::TEnd::Abandoned);
    EXPECT_TRUE(hookCalled);
    // Lets the worker left behind finish; otherwise it would go on polling.
    release->store(true);
}

} // namespace
