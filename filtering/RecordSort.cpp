// SPDX-License-Identifier: MIT
#include "RecordSort.h"

#include "RadixSort.h"
#include "SortKeys.h"
#include "SortRuns.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr std::int32_t StopCheckEvery = 1 << 16;

// Makes the first keys of Indices[Begin, End) into Entries[Begin, End); false when stopped.
// OnBlock is called with the share made so far (0 to 1) every StopCheckEvery indices.
template <typename TOnBlock>
bool MakeEntries(const TSortKeys& Keys, const std::int32_t* Indices, TSortEntry* Entries, std::int32_t Begin,
                 std::int32_t End, std::stop_token Stop, TOnBlock&& OnBlock)
{
    for (std::int32_t block = Begin; block < End; block += StopCheckEvery) {
        const std::int32_t blockEnd = End - block > StopCheckEvery ? block + StopCheckEvery : End;
        Keys.FirstKeys(Indices, Entries, block, blockEnd);
        if (blockEnd == End)
            break;
        if (Stop.stop_requested())
            return false;
        OnBlock(double(blockEnd - Begin) / double(End - Begin));
    }
    return !Stop.stop_requested();
}

} // namespace

bool TRecordSort::Run(const TWebLog& Log, int Column, bool Descending, TIntegerList& Indices,
                      const TSortProgress& Progress, std::stop_token Stop, TFirstKeys* FirstKeys)
{
    TProgressReporter progress(Progress);
    if (FirstKeys != nullptr)
        FirstKeys->clear();
    FWork = {};
    const std::int32_t count = Indices.Count();
    std::int32_t* items = Indices.Data();
    if (Column < 0 || Column >= FieldCount) {
        if (Stop.stop_requested())
            return false;
        if (!std::is_sorted(items, items + count)) // as a filter walk leaves it
            std::sort(items, items + count);
        progress.ReportUpTo(19);
        return true;
    }
    // Every index must name a record: the keys are read without a check.
    for (std::int32_t i = 0; i < count; ++i)
        if (Log.GetRecord(items[i]) == nullptr)
            throw EListError("Sort of an index outside the log (" + std::to_string(items[i]) + ")");

    const TSortKeys keys(Log, Column, Descending);
    const auto entries = std::make_unique_for_overwrite<TSortEntry[]>(static_cast<std::size_t>(count));
    TSortEntry* const data = entries.get();
    const bool parallel = count >= FParallelThreshold && count >= 2;
    bool mainDone = true, helperDone = true;

    // Making keys reads every record once: on two threads, progress 1 to 8.
    const std::int32_t middle = parallel ? count / 2 : count;
    const auto makeMain = [&] {
        mainDone = MakeEntries(keys, items, data, 0, middle, Stop,
                               [&](double Share) { progress.ReportUpTo(1 + static_cast<int>(Share * 7)); });
    };
    if (parallel)
        RunOnTwoThreads([&] { helperDone = MakeEntries(keys, items, data, middle, count, Stop, [](double) {}); },
                        makeMain);
    else
        makeMain();
    if (!mainDone || !helperDone || Stop.stop_requested())
        return false;
    progress.ReportUpTo(9);

    FWork.Keys = static_cast<std::uint64_t>(count);
    RadixSortByKey(data, data + count, parallel);
    // Settling a run only reorders entries of one first key among themselves, so the first
    // keys in this order stay the keys of the final order.
    TFirstKeys keysInOrder;
    if (FirstKeys != nullptr) {
        keysInOrder.resize(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            keysInOrder[static_cast<std::size_t>(i)] = data[i].Key;
    }
    progress.ReportUpTo(10);
    // A run of a sixteenth of the list or more would keep one thread busy long alone.
    const std::int32_t bigRun = std::max(FParallelThreshold, count / 16);
    if (!SettleRuns(keys, data, count, parallel, bigRun, Stop, FWork))
        return false;
    progress.ReportUpTo(16);

    for (std::int32_t i = 0; i < count; ++i)
        items[i] = data[i].Index;
    if (FirstKeys != nullptr)
        *FirstKeys = std::move(keysInOrder);
    progress.ReportUpTo(19);
    return true;
}
