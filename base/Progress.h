// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

// Long work reports its progress as rising values from 1 to 19, always on the calling thread;
// a progress bar shows value * 5 and never 100 before the work is done. Each value is
// reported at most once.
using TProgress = std::function<void(int Value)>;
constexpr int ProgressSteps = 20;

// Reports every value from the last one up to Value, so work that advances in jumps still
// reports each step in order.
class TProgressReporter {
public:
    explicit TProgressReporter(const TProgress& Progress) : FProgress(Progress) {}
    void ReportUpTo(int Value)
    {
        while (FReported < Value && FReported < ProgressSteps - 1) {
            ++FReported;
            if (FProgress)
                FProgress(FReported);
        }
    }
    // Work of Count units has done Done of them.
    void ReportDone(std::int64_t Done, std::int64_t Count)
    {
        if (Count > 0)
            ReportUpTo(static_cast<int>(Done * ProgressSteps / Count));
    }

private:
    const TProgress& FProgress;
    int FReported = 0;
};

// The progress points of a walk over Count records: after record i the value is
// (i * 20) div Count, reported when it exceeds the highest so far. Values a short walk
// steps over are not reported (three records report 6 and 13 only).
class TProgressPoints {
public:
    explicit TProgressPoints(std::int32_t Count) : FCount(Count) { Advance(); }

    // The record after which the next report falls; Count when none is left.
    std::int64_t NextAt() const { return FNextAt; }
    // The value to report at NextAt, then moves on to the next point.
    int Take()
    {
        const int value = static_cast<int>(FNextAt * ProgressSteps / FCount);
        FHighest = value;
        Advance();
        return value;
    }

private:
    // The first record whose value exceeds the highest so far: ceil((highest + 1) * N / 20).
    void Advance() { FNextAt = ((FHighest + 1) * std::int64_t{FCount} + ProgressSteps - 1) / ProgressSteps; }

    std::int32_t FCount;
    int FHighest = 0;
    std::int64_t FNextAt = 0;
};
