// SPDX-License-Identifier: MIT
#include "FilterEngine.h"

#include "CrawlerFlags.h"
#include "HelperThread.h"
#include "KeywordEncoding.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <optional>

namespace {

constexpr int ProgressSteps = 20;

// The progress points of a walk over N records: after record i the value is (i * 20) div N,
// and it is reported when it exceeds the highest so far.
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

// The record tests of one walk, one per encoding the store's files have, each holding the
// keyword in that encoding. Each thread of a walk has its own (a test keeps scratch text).
class TEncodedTests {
public:
    TEncodedTests(const TWebLog& Log, const TFilterSettings& Settings, const TSmartSearch& Search,
                  const std::uint8_t* CrawlerFlags)
        : FUtf8(Settings, SearchIn(TTextEncoding::Utf8, Settings, Search), CrawlerFlags, TTextEncoding::Utf8)
    {
        const auto& files = Log.Files();
        const bool anyGb18030 =
            files.empty() ? Log.Encoding() == TTextEncoding::Gb18030
                          : std::any_of(files.begin(), files.end(),
                                        [](const TLogFile& File) { return File.Encoding == TTextEncoding::Gb18030; });
        if (!anyGb18030)
            return;
        FGb18030.emplace(Settings, SearchIn(TTextEncoding::Gb18030, Settings, Search), CrawlerFlags,
                         TTextEncoding::Gb18030);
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
    std::size_t file = files.empty() ? 0 : Log.FileIndexOf(Begin);
    for (std::int32_t first = Begin; first < End; ++file) {
        const std::int32_t last = file + 1 < files.size() ? std::min(End, files[file + 1].FirstRecord) : End;
        TRecordTest& test = Tests.For(files.empty() ? Log.Encoding() : files[file].Encoding);
        const bool tested = OnlyFile < 0 || static_cast<std::size_t>(OnlyFile) == file;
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
    }
}

} // namespace

TSmartSearch TFilterEngine::Run(const TWebLog& Log, const TFilterSettings& Settings, TIntegerList& Indices,
                                const TFilterProgress& Progress)
{
    Indices.Clear();
    const std::int32_t count = Log.Count();
    if (count == 0)
        return {};

    const TSmartSearch search = ClassifySearch(Settings.SearchText, Log);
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

    TEncodedTests tests(Log, Settings, search, crawlerFlags);
    const auto reportWhenDue = [&](std::int32_t I) {
        if (I == points.NextAt())
            report(I);
        return true;
    };
    if (count < FParallelThreshold) {
        Walk(Log, tests, Settings.OnlyFile, 0, count, Indices, reportWhenDue);
        return search;
    }

    // The second half goes to a worker that publishes how far it got; this thread walks the
    // first half, then reports the second half's progress points as the worker passes them.
    const std::int32_t middle = count / 2;
    TIntegerList secondHalf;
    constexpr std::int64_t workerEnded = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> workerDone{middle - 1};
    std::atomic<bool> stopWorker{false};
    std::exception_ptr workerError;
    {
        std::jthread worker = TryStartHelperThread([&] {
            try {
                secondHalf.SetCapacity(count - middle);
                TEncodedTests workerTests(Log, Settings, search, crawlerFlags);
                constexpr std::int32_t publishEvery = 1 << 14;
                Walk(Log, workerTests, Settings.OnlyFile, middle, count, secondHalf, [&](std::int32_t I) {
                    if ((I - middle) % publishEvery != publishEvery - 1)
                        return true;
                    workerDone.store(I, std::memory_order_release);
                    workerDone.notify_one();
                    return !stopWorker.load(std::memory_order_relaxed);
                });
            } catch (...) {
                workerError = std::current_exception();
            }
            workerDone.store(workerEnded, std::memory_order_release);
            workerDone.notify_one();
        });
        if (!worker.joinable()) { // no thread to be had: this one walks it all
            Walk(Log, tests, Settings.OnlyFile, 0, count, Indices, reportWhenDue);
            return search;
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
    }
    if (workerError)
        std::rethrow_exception(workerError);
    report(count - 1);
    Indices.AddItems(secondHalf);
    return search;
}

const std::uint8_t* TFilterEngine::CrawlerFlags(const TWebLog& Log)
{
    if (FFlagsLog != &Log || FFlagsGeneration != Log.Generation() ||
        FCrawlerFlags.size() != static_cast<std::size_t>(Log.Count())) {
        FCrawlerFlags = ComputeCrawlerFlags(Log, FParallelThreshold);
        FFlagsLog = &Log;
        FFlagsGeneration = Log.Generation();
    }
    return FCrawlerFlags.data();
}
