// SPDX-License-Identifier: MIT
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "support/HelperThreadSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

namespace {

// Runs the filter engine and the record sort while a TThreadStartSwap replaces the way helper
// threads are started. The rows must match those of an undisturbed run when no thread can be had,
// and an error on a helper must surface in the caller. The fixture loads the sample log afresh for
// each test, and a swap must be in place before the run it is meant to affect.
class HelperThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.LoadFromFile(std::string(PELORIN_TEST_DATA) + "/../../samples/sample.log"));
    }

    // The records shown by a walk on the calling thread alone.
    std::vector<std::int32_t> OneThreadWalk(const TFilterSettings& Settings)
    {
        TIntegerList indices;
        TFilterEngine().Run(FLog, Settings, indices);
        return std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count());
    }

    TWebLog FLog;
};

const TFilterSettings Settings[] = {
    {false, false, false, ""},
    {false, true, false, ""},
    {true, false, true, "mozilla"},
    {false, false, false, "|/"},
};

TEST_F(HelperThreadTest, WithoutAThreadTheCallingThreadDoesAllTheWork)
{
    for (const TFilterSettings& settings : Settings) {
        SCOPED_TRACE(settings.SearchText);
        // Taken before the swap, so the reference run still uses the ordinary thread start.
        const std::vector<std::int32_t> expected = OneThreadWalk(settings);
        TThreadStartSwap noThreads(NoThreadToBeHad);
        TFilterEngine engine;
        // The lowest threshold makes even this small log ask for helpers.
        engine.SetParallelThreshold(1);
        TIntegerList indices;
        std::vector<int> progress;
        engine.Run(FLog, settings, indices, [&](int Value) { progress.push_back(Value); });
        EXPECT_EQ(std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count()), expected);
        // The count is exact, so a lost or repeated progress report fails even when the rows are
        // right.
        EXPECT_EQ(progress.size(), 19u);
    }
}

// The sort asks for its helpers through the same start: without one, the calling thread
// sorts alone, in the same order.
TEST_F(HelperThreadTest, WithoutAThreadTheSortGivesTheSameOrder)
{
    TIntegerList all;
    TFilterEngine().Run(FLog, Settings[0], all);
    for (int column = 0; column < FieldCount; ++column) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(column) + (descending ? " descending" : " ascending"));
            TIntegerList expected = all;
            TRecordSort oneThread;
            // 1 << 30 is 1,073,741,824, far above the record count, so this sort stays on the
            // calling thread.
            oneThread.SetParallelThreshold(1 << 30);
            ASSERT_TRUE(oneThread.Run(FLog, column, descending, expected));

            TThreadStartSwap noThreads(NoThreadToBeHad);
            // The counter outlives an iteration; without the reset, refusals from an earlier
            // column would satisfy the check below.
            RefusedThreadStarts = 0;
            TRecordSort sort;
            sort.SetParallelThreshold(1);
            TIntegerList indices = all;
            ASSERT_TRUE(sort.Run(FLog, column, descending, indices));
            // Shows that a helper was really asked for; equal orders alone would also come from a
            // sort that never tried.
            EXPECT_GT(RefusedThreadStarts.load(), 0);
            EXPECT_EQ(std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count()),
                      std::vector<std::int32_t>(expected.Data(), expected.Data() + expected.Count()));
        }
    }
}

// Memory running out on the helper of the crawler flags, and on the walk's worker: the
// caller gets the bad_alloc, and the engine works again afterwards.
TEST_F(HelperThreadTest, AnErrorOnAHelperReachesTheCaller)
{
    for (const TFilterSettings& settings : Settings) {
        SCOPED_TRACE(settings.SearchText);
        TFilterEngine engine;
        engine.SetParallelThreshold(1);
        TIntegerList indices;
        {
            // The inner block ends the swap before the second run.
            TThreadStartSwap noMemory(HelperWithoutMemory);
            EXPECT_THROW(engine.Run(FLog, settings, indices), std::bad_alloc);
        }
        // The same engine and list are reused, so anything left over from the failed run would
        // show in the rows.
        engine.Run(FLog, settings, indices);
        EXPECT_EQ(std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count()),
                  OneThreadWalk(settings));
    }
}

} // namespace
