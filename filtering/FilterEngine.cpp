// SPDX-License-Identifier: MIT
#include "FilterEngine.h"

#include "CrawlerFlags.h"
#include "base/HelperThread.h"
#include "base/Progress.h"
#include "KeywordEncoding.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <optional>

namespace {

// The record tests of one walk, one per encoding the store's files have, each holding the
// keyword in that encoding. Each thread of a walk has its own (a test keeps scratch text).
class TEncodedTests {
public:
    TEncodedTests(const TWebLog& Log, const TFilterSettings& Settings, const TSearchQuery& Query,
                  const std::uint8_t* CrawlerFlags)
        : FUtf8(Test(TTextEncoding::Utf8, Settings, Query, CrawlerFlags))
    {
        if (Log.AnyFileIn(TTextEncoding::Gb18030))
            FGb18030.emplace(Test(TTextEncoding::Gb18030, Settings, Query, CrawlerFlags));
    }

    static TRecordTest Test(TTextEncoding Encoding, const TFilterSettings& Settings, const TSearchQuery& Query,
                            const std::uint8_t* CrawlerFlags)
    {
        if (Query.IsExpression())
            return TRecordTest(Settings, Query, CrawlerFlags, Encoding);
        return TRecordTest(Settings, SearchIn(Encoding, Settings, Query.WholeText()), CrawlerFlags, Encoding);
    }

    // The search in the bytes of one encoding: a record's exact bytes in their own, else the
    // text as typed, encoded (a text that is not UTF-8 cannot be converted: it stays as given).
    static TSmartSearch SearchIn(TTextEncoding Encoding, const TFilterSettings& Settings, const TSmartSearch& Search)
    {
        if (Settings.ExactText && Settings.ExactText->first == Encoding)
            return {Search.Kind, MakeSearchKeyword(Settings.ExactText->second, Encoding)};
        if (Encoding == TTextEncoding::Utf8)
            return {Search.Kind, MakeSearchKeyword(Settings.SearchText, Encoding)};
        const TEncodedText converted = KeywordInLogEncoding(Settings.SearchText, Encoding);
        const bool ok = converted.Error == TEncodeError::eeNone;
        return {Search.Kind, MakeSearchKeyword(ok ? converted.Bytes : Settings.SearchText, Encoding)};
    }

    TRecordTest& For(TTextEncoding Encoding)
    {
        return Encoding == TTextEncoding::Gb18030 && FGb18030 ? *FGb18030 : FUtf8;
    }

private:
    TRecordTest FUtf8;
    std::optional<TRecordTest> FGb18030;
};

// Tests records [Begin, End) file by file, each with the test of its file's encoding, and
// appends the passing ones to Indices; with OnlyFile set, other files' records do not pass.
// After each record it calls OnRecord(i), which may end the walk by returning false.
template <typename TOnRecord>
void Walk(const TWebLog& Log, TEncodedTests& Tests, std::int32_t OnlyFile, std::int32_t Begin, std::int32_t End,
          TIntegerList& Indices, TOnRecord&& OnRecord)
{
    constexpr std::int32_t prefetchDistance = 16;
    const std::vector<TLogFile>& files = Log.Files();
    const std::vector<TRecordRange>& ranges = Log.Ranges();
    // The ranges of records from one file, in record order (a followed file has several).
    auto range = std::upper_bound(ranges.begin(), ranges.end(), Begin,
                                  [](std::int32_t R, const TRecordRange& Range) { return R < Range.FirstRecord; });
    if (range != ranges.begin())
        --range;
    for (std::int32_t first = Begin; first < End; ++range) {
        const bool known = range != ranges.end();
        const std::int32_t last = known && range + 1 != ranges.end() ? std::min(End, range[1].FirstRecord) : End;
        const std::size_t file = known ? static_cast<std::size_t>(range->File) : 0;
        TRecordTest& test = Tests.For(files.empty() ? Log.Encoding() : files[file].Encoding);
        const bool tested = OnlyFile < 0 || static_cast<std::size_t>(OnlyFile) == file;
        if (!files.empty())
            test.SetFile(file);
        for (std::int32_t i = first; i < last; ++i) {
            if (tested) {
                if (i + prefetchDistance < End)
                    test.Prefetch(*Log.GetRecord(i + prefetchDistance));
                if (test.Passes(*Log.GetRecord(i), i))
                    Indices.Add(i);
            }
            if (!OnRecord(i))
                return;
        }
        first = std::max(first, last);
        if (!known)
            break;
    }
}

} // namespace

TSmartSearch TFilterEngine::Run(const TWebLog& Log, const TFilterSettings& Settings, TIntegerList& Indices,
                                const TFilterProgress& Progress)
{
    if (Log.Count() == 0) {
        Indices.Clear();
        return {};
    }
    const TSearchQuery query = CompileSearch(Log, Settings); // before the list is touched
    Run(Log, Settings, query, Indices, Progress);
    return query.WholeText();
}

void TFilterEngine::Run(const TWebLog& Log, const TFilterSettings& Settings, const TSearchQuery& Query,
                        TIntegerList& Indices, const TFilterProgress& Progress)
{
    Indices.Clear();
    const std::int32_t count = Log.Count();
    if (count == 0)
        return;

    const std::uint8_t* crawlerFlags =
        (Settings.OnlySpider || Settings.HideSpider) ? CrawlerFlags(Log) : nullptr;
    Indices.SetCapacity(count);
    TProgressPoints points(count);
    const auto report = [&](std::int64_t Done) {
        while (points.NextAt() <= Done) {
            const int value = points.Take();
            if (Progress)
                Progress(value);
        }
    };

    TEncodedTests tests(Log, Settings, Query, crawlerFlags);
    const auto reportWhenDue = [&](std::int32_t I) {
        if (I == points.NextAt())
            report(I);
        return true;
    };
    if (count < FParallelThreshold) {
        Walk(Log, tests, Settings.OnlyFile, 0, count, Indices, reportWhenDue);
        return;
    }

    // The second half goes to a worker that publishes how far it got; this thread walks the
    // first half, then reports the second half's progress points as the worker passes them.
    const std::int32_t middle = count / 2;
    TIntegerList secondHalf;
    constexpr std::int64_t workerEnded = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> workerDone{middle - 1};
    std::atomic<bool> stopWorker{false};
    {
        THelperThread worker([&] {
            // The end is published however the walk ends, so that the wait below ends too.
            struct TPublishEnd {
                std::atomic<std::int64_t>& Done;
                ~TPublishEnd()
                {
                    Done.store(workerEnded, std::memory_order_release);
                    Done.notify_one();
                }
            } publishEnd{workerDone};
            secondHalf.SetCapacity(count - middle);
            TEncodedTests workerTests(Log, Settings, Query, crawlerFlags);
            constexpr std::int32_t publishEvery = 1 << 14;
            Walk(Log, workerTests, Settings.OnlyFile, middle, count, secondHalf, [&](std::int32_t I) {
                if ((I - middle) % publishEvery != publishEvery - 1)
                    return true;
                workerDone.store(I, std::memory_order_release);
                workerDone.notify_one();
                return !stopWorker.load(std::memory_order_relaxed);
            });
        });
        if (!worker.Started()) { // no thread to be had: this one walks it all
            Walk(Log, tests, Settings.OnlyFile, 0, count, Indices, reportWhenDue);
            return;
        }
        try {
            Walk(Log, tests, Settings.OnlyFile, 0, middle, Indices, reportWhenDue);
            std::int64_t done = workerDone.load(std::memory_order_acquire);
            while (done != workerEnded) {
                if (done >= points.NextAt())
                    report(done);
                workerDone.wait(done, std::memory_order_acquire);
                done = workerDone.load(std::memory_order_acquire);
            }
        } catch (...) {
            stopWorker = true;
            throw; // the worker is joined on the way out
        }
        worker.Join(); // an error on the worker reaches the caller
    }
    report(count - 1);
    Indices.AddItems(secondHalf);
}

void TFilterEngine::RunRange(const TWebLog& Log, const TFilterSettings& Settings, const TSearchQuery& Query,
                             std::int32_t Begin, std::int32_t End, TIntegerList& Indices)
{
    End = std::min(End, Log.Count());
    if (Begin >= End)
        return;
    const std::uint8_t* crawlerFlags =
        (Settings.OnlySpider || Settings.HideSpider) ? CrawlerFlags(Log) : nullptr;
    TEncodedTests tests(Log, Settings, Query, crawlerFlags);
    Walk(Log, tests, Settings.OnlyFile, Begin, End, Indices, [](std::int32_t) { return true; });
}

const std::uint8_t* TFilterEngine::CrawlerFlags(const TWebLog& Log)
{
    const bool same = FFlagsLog == &Log && FFlagsGeneration == Log.Generation();
    if (same && FCrawlerFlags.size() < static_cast<std::size_t>(Log.Count())) {
        ExtendCrawlerFlags(Log, FCrawlerFlags); // a followed store grew: only its new records
        return FCrawlerFlags.data();
    }
    if (!same || FCrawlerFlags.size() != static_cast<std::size_t>(Log.Count())) {
        FCrawlerFlags = ComputeCrawlerFlags(Log, FParallelThreshold);
        FFlagsLog = &Log;
        FFlagsGeneration = Log.Generation();
    }
    return FCrawlerFlags.data();
}
