// SPDX-License-Identifier: MIT
#include "filtering/FilterEngine.h"
#include "logstore/LogUnit.h"
#include "support/HelperThreadSeam.h"

#include <gtest/gtest.h>

#include <new>

namespace {

class HelperThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitLogUnit();
        ASSERT_TRUE(FLog.LoadFromFile(std::string(PELORIN_TEST_DATA) + "/../../samples/sample.log"));
    }
    void TearDown() override { FinalLogUnit(); }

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
        const std::vector<std::int32_t> expected = OneThreadWalk(settings);
        TThreadStartSwap noThreads(NoThreadToBeHad);
        TFilterEngine engine;
        engine.SetParallelThreshold(1);
        TIntegerList indices;
        std::vector<int> progress;
        engine.Run(FLog, settings, indices, [&](int Value) { progress.push_back(Value); });
        EXPECT_EQ(std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count()), expected);
        EXPECT_EQ(progress.size(), 19u);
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
            TThreadStartSwap noMemory(HelperWithoutMemory);
            EXPECT_THROW(engine.Run(FLog, settings, indices), std::bad_alloc);
        }
        engine.Run(FLog, settings, indices);
        EXPECT_EQ(std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count()),
                  OneThreadWalk(settings));
    }
}

} // namespace
