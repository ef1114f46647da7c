// SPDX-License-Identifier: MIT
// Following: the view takes in the records the store gained, at the cost of the new ones.
#include "LogView.h"

#include "FileNames.h"
#include "text/LogDateTime.h"
#include "export/WriteRecords.h"
#include "filtering/SortedMerge.h"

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

    // The new rows in the rows' order, then each put in its place (never a sort of all rows).
    TIntegerList sorted = FNewRecords;
    if (FSortColumn >= 0 && sorted.Count() > 1)
        FSorter.Run(store, FSortColumn, FSortDescending, sorted);
    taken.Rows = sorted.Count();
    taken.AtEnd = MergeSortedRows(store, FSortColumn, FSortDescending, sorted, FRows, &FRowKeys);
    if (countsKept)
        taken.StatisticsGrew = FStatistics.Grow(store, FNewRecords);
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
