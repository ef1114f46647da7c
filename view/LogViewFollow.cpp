// SPDX-License-Identifier: MIT
// Following: the view takes in the records the store gained, at the cost of the new ones.
#include "LogView.h"

#include "FileNames.h"
#include "export/WriteRecords.h"

#include <algorithm>
#include <cstring>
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
        // Where each new row goes, searched in the rows (they are in the sort's order): the
        // comparisons grow with the new rows, not with the log. The new rows are in order too,
        // so each search gallops on from the last place and then bisects. Then the rows move
        // up in one pass from the end, each by the number of new rows before it.
        std::vector<std::int32_t> places(static_cast<std::size_t>(freshCount));
        const std::int32_t* old = FRows.Data();
        std::int32_t place = 0;
        for (std::int32_t i = 0; i < freshCount; ++i) {
            const std::int32_t record = sorted.Data()[i];
            std::int32_t step = 1;
            while (place + step <= rowCount && !precedes(record, old[place + step - 1])) {
                place += step;
                step *= 2;
            }
            const std::int32_t last = std::min(place + step - 1, rowCount);
            place = static_cast<std::int32_t>(std::upper_bound(old + place, old + last, record, precedes) - old);
            places[static_cast<std::size_t>(i)] = place;
        }
        for (std::int32_t i = 0; i < freshCount; ++i)
            FRows.Add(-1);
        std::int32_t* rows = FRows.Data();
        std::int32_t end = rowCount; // the old rows before end have not moved yet
        for (std::int32_t i = freshCount - 1; i >= 0; --i) {
            const std::int32_t at = places[static_cast<std::size_t>(i)];
            std::memmove(rows + at + i + 1, rows + at, static_cast<std::size_t>(end - at) * sizeof *rows);
            rows[at + i] = sorted.Data()[i];
            end = at;
        }
    }
    if (countsKept)
        taken.Statistics = FStatistics.Grow(store, FNewRecords);
    if (FEvents != nullptr)
        FEvents->RowsAdded(taken.Rows, taken.AtEnd);
    return taken;
}

void TLogView::WriteNewRecords(TRecordWriter& Writer) const { WriteMoreRecords(Writer, Store(), FNewRecords); }

std::string TLogView::LastRecordTime() const
{
    const TWebLog& store = Store();
    const TLogRecord* record = store.GetRecord(store.Count() - 1);
    if (record == nullptr)
        return {};
    const std::string_view date = record->Fields[colDate];
    const std::string_view time = record->Fields[colTime];
    if (date.empty())
        return std::string(time);
    return time.empty() ? std::string(date) : std::string(date) + " " + std::string(time);
}
