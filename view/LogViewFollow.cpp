// SPDX-License-Identifier: MIT
// Following: the view takes in the records the store gained, at the cost of the new ones.
#include "LogView.h"

#include "FileNames.h"
#include "text/LogDateTime.h"
#include "export/WriteRecords.h"

#include <algorithm>
#include <vector>

TLogView::TTakenIn TLogView::TakeInNewRecords()
{
    if (FBusy != TViewBusy::Idle)
        return {};
    const std::int32_t before = FSession.PublishAppended();
    const TWebLog& store = Store();
    const std::int32_t after = store.Count();
    FNewRecords.Clear();
    if (after <= before)
        return {};
    if (FFileNames.size() != store.Files().size())
        FFileNames = DistinctFileNames(store.Files());
    TTakenIn taken;
    taken.Records = after - before;
    if (!FFiltered || CheckSearch(FFilter) != TSearchProblem::spNone)
        return taken;

    // Compiled again: the verdicts of a file term are per file, and files may have come.
    const TSearchQuery query = CompileSearch(store, FFilter);
    FEngine.RunRange(store, FFilter, query, before, after, FNewRecords);
    if (FNewRecords.Count() == 0)
        return taken;
    const bool countsKept = FStatistics.Settle(); // a running count reads the rows: it ends first

    const std::int32_t* fresh = FNewRecords.Data();
    const std::int32_t freshCount = FNewRecords.Count();
    const int column = FSortColumn;
    const bool descending = FSortDescending;
    // Whether record A comes before record B in the rows' order: by the column, ties (and
    // file order) by record number, as the sort orders them.
    const auto precedes = [&](std::int32_t A, std::int32_t B) {
        int order = column < 0 ? 0 : CompareRecords(store, A, B, column);
        if (descending)
            order = -order;
        return order < 0 || (order == 0 && A < B);
    };
    TIntegerList sorted;
    sorted.SetCapacity(freshCount);
    for (std::int32_t i = 0; i < freshCount; ++i)
        sorted.Add(fresh[i]);
    if (column >= 0 && freshCount > 1)
        FSorter.Run(store, column, descending, sorted);

    taken.Rows = freshCount;
    const std::int32_t rowCount = FRows.Count();
    taken.AtEnd = rowCount == 0 || !precedes(sorted.Data()[0], FRows.Data()[rowCount - 1]);
    if (taken.AtEnd) {
        FRows.AddItems(sorted);
    } else {
        std::vector<std::int32_t> merged(static_cast<std::size_t>(rowCount + freshCount));
        std::merge(FRows.Data(), FRows.Data() + rowCount, sorted.Data(), sorted.Data() + freshCount, merged.begin(),
                   precedes);
        TIntegerList rows;
        rows.SetCapacity(static_cast<std::int32_t>(merged.size()));
        for (const std::int32_t record : merged)
            rows.Add(record);
        FRows = std::move(rows);
    }
    if (countsKept)
        taken.Statistics = FStatistics.Grow(store, FNewRecords);
    if (FEvents != nullptr)
        FEvents->RowsAdded(taken.Rows, taken.AtEnd);
    return taken;
}

void TLogView::WriteNewRecords(TRecordWriter& Writer) const
{
    Writer.SetClock(FClock);
    WriteMoreRecords(Writer, Store(), FNewRecords);
}

std::string TLogView::LastRecordTime() const
{
    const TWebLog& store = Store();
    const TLogRecord* record = store.GetRecord(store.Count() - 1);
    if (record == nullptr)
        return {};
    const std::string_view date = record->Fields[colDate];
    const std::string_view time = record->Fields[colTime];
    if (FClock.Shifted())
        if (const std::optional<std::int64_t> instant = LogInstant(date, time))
            return FormatLogTime(*instant + FClock.OffsetAt(*instant));
    if (date.empty())
        return std::string(time);
    return time.empty() ? std::string(date) : std::string(date) + " " + std::string(time);
}
