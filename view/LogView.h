// SPDX-License-Identifier: MIT
#pragma once

#include "LogSession.h"
#include "StatisticsWorker.h"
#include "ViewEvents.h"
#include "export/RecordWriter.h"
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "filtering/SearchQuery.h"
#include "logstore/RecordIndexList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Why a search text cannot be searched in the logs that are open.
enum class TSearchProblem : std::uint8_t {
    spNone,
    spNotUtf8,       // the text is not UTF-8 (pelorin-query's argument)
    spNotInEncoding, // every log is GB18030 and the text holds a character GB18030 cannot write
    spNoConverter,   // a GB18030 log, and the system has no GB18030 converter
};

// A search text the open logs' encodings cannot hold; the shown rows are empty (a front words
// the problem). An expression that cannot be run throws ESearchError (filtering/SearchError.h).
class EKeywordEncodingError : public std::runtime_error {
public:
    explicit EKeywordEncodingError(TSearchProblem Problem) : std::runtime_error("search"), FProblem(Problem) {}
    TSearchProblem Problem() const { return FProblem; }

private:
    TSearchProblem FProblem;
};

// What a front shows of a session's log, and the one path by which the window and
// pelorin-query reach the store: the quick filters and the search, the shown rows (the record
// index each row shows) and their order, the current record, the text of each cell, the
// export of the shown rows and the statistics of them. The fronts keep no copy of any of it.
//
// Commands (Open, Close, Refilter, Sort, Export) run their long work on the session's worker
// while the front keeps its events going. A command that arrives meanwhile is not run
// nested: opening and exporting are refused, and the last close, filter or sort request runs
// once the running command has ended. The shown rows and the store therefore never change
// under a walk, a sort, an export or the statistics worker, which is stopped and joined
// before either changes. Rows are empty while a load runs: the store belongs to the loader.
//
// Row and record numbers are 32-bit: row r shows record Rows()[r].
class TLogView {
public:
    explicit TLogView(TLogSession& Session);
    ~TLogView();
    TLogView(const TLogView&) = delete;
    TLogView& operator=(const TLogView&) = delete;

    void SetEvents(TViewEvents* Events) { FEvents = Events; }
    TLogSession& Session() { return FSession; }
    const TWebLog& Store() const { return FSession.Store(); }
    TViewBusy Busy() const { return FBusy; }

    // ---- Commands
    // Empties the rows at once, loads Plan and shows its records through the current filter.
    // Refused (Loaded false, nothing changed) while a command runs.
    TLoadOutcome Open(const TLoadPlan& Plan);
    void Close();
    // Shows the records that pass Filter, in the chosen order; the current record stays
    // current when it still passes. A filter that keeps the search text of the last one keeps
    // its exact bytes too (a value a filter-by item took from a record). Throws ESearchError,
    // with nothing changed, for an expression that cannot be run; EKeywordEncodingError (rows
    // empty) when the text cannot be searched in the logs' encodings; and what the walk throws.
    void Refilter(TFilterSettings Filter);
    // Filters on the value Column of the current record has: its exact bytes in the files of
    // its encoding, its text in the others. Returns the text a search box shows for it.
    std::string FilterOnCurrentField(int Column);
    // The records of the current record's file only.
    void FilterOnCurrentFile();
    // Orders the rows by Column (-1: file order); ties in file order, also descending.
    void Sort(int Column, bool Descending);
    // The order to keep, without sorting: a front restores it before anything is loaded.
    void SetSortOrder(int Column, bool Descending);
    // Writes the shown rows to Target (a temporary file renamed at the end); false when it was
    // stopped or a command runs. Throws EExportError.
    bool Export(const std::string& Target, const TExportLayout& Layout);
    // Asks the running command's work to stop (an export cancelled, a close during a load).
    void RequestStop();
    // Closing: see TBackgroundWork::Abandon. Pending requests are dropped.
    void Abandon();

    // ---- What is shown
    const TFilterSettings& Filter() const { return FFilter; }
    // Whether the rows are a filter's result: false after an open or a close, until a filter.
    bool Filtered() const { return FFiltered; }
    const TSmartSearch& LastSearch() const { return FLastSearch; }
    // What the last filter's search said besides its records: columns that no open log
    // declares, a free text that looks like a column term.
    const std::vector<TSearchWarning>& SearchWarnings() const { return FSearchWarnings; }
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    // The search text cannot be searched in the open logs, and why; spNone when it can.
    TSearchProblem CheckSearch(const TFilterSettings& Filter) const;

    std::int32_t RowCount() const { return FRows.Count(); }
    const TIntegerList& Rows() const { return FRows; }
    std::int32_t RecordOfRow(std::int32_t Row) const
    {
        return Row >= 0 && Row < FRows.Count() ? FRows.Data()[Row] : -1;
    }
    // Column is a TLogColumn. Empty outside the rows.
    std::string_view FieldBytes(std::int32_t Row, int Column) const;
    TTextEncoding RowEncoding(std::int32_t Row) const;
    // The field as text (UTF-8), by its file's encoding and the one rule of text/Utf8Text.h.
    std::string FieldText(std::int32_t Row, int Column) const;
    // The field as the list shows it: with URLs decoded (SetUrlsDecoded), the URI, query and
    // referer percent-decoded and a + in the query and user agent a blank (text/PercentDecoding.h);
    // else FieldText. Copy, filters, export and search keep to the raw field.
    std::string ShownFieldText(std::int32_t Row, int Column) const;
    void SetUrlsDecoded(bool Decoded) { FUrlsDecoded = Decoded; }
    bool UrlsDecoded() const { return FUrlsDecoded; }
    // Dates and times in the machine's zone rather than the log's UTC: the date and time cells
    // (one instant: a record may move to another day), the dates and times a search types, the
    // statistics' time axis, and copy and export, which write the offset too. Sorting by date or
    // time orders instants, the same in any zone. A record whose date and time are not both
    // real (no date, "-") shows them as written. Drops a statistics count of the other zone; a
    // front filters again (Refilter(Filter())) and counts again after a change.
    void SetLocalTime(bool Local);
    bool LocalTime() const { return FClock.Shifted(); }
    const TShownClock& Clock() const { return FClock; }
    // The name of the row's file (DistinctFileNames); empty while only one file is open.
    std::string FileText(std::int32_t Row) const;
    bool SeveralFiles() const { return Store().Files().size() > 1; }
    // Per file of the store, the name the file column shows.
    const std::vector<std::string>& FileNames() const { return FFileNames; }
    // A record as the row menu copies it: each non-empty column and a blank, as text; in the
    // machine's zone the shown date and time, with the offset after the time.
    std::string RecordText(std::int32_t Record) const;

    // ---- The current record
    std::int32_t CurrentRecord() const { return FCurrentRecord; }
    // Its row, or -1 when no record is current.
    std::int32_t CurrentRow() const { return RowOfRecord(FCurrentRecord); }
    // The row that shows Record, or -1.
    std::int32_t RowOfRecord(std::int32_t Record) const;
    void SetCurrentRow(std::int32_t Row) { FCurrentRecord = RecordOfRow(Row); }

    // ---- Type-ahead
    // The first row from From on (wrapping round) whose field Column starts with Typed (UTF-8),
    // ASCII letters folded; -1 for none. A list sorted by that text column is bisected.
    std::int32_t FindRowStartingWith(int Column, std::string_view Typed, std::int32_t From) const;

    // ---- Statistics of the shown rows
    // Starts counting them on a worker; Deliver is called on the worker. Never while busy.
    std::uint64_t StartStatistics(TStatisticsWorker::TDelivery Deliver);
    void CancelStatistics() { FStatistics.Cancel(); }
    bool StatisticsRunning() const { return FStatistics.Running(); }
    // Counted here, on the calling thread (pelorin-query).
    std::optional<TLogStatistics> ComputeStatistics() const;

    // ---- Writing the shown rows (pelorin-query), in the writer's layout.
    void WriteRows(TRecordWriter& Writer) const;
    // The records the last TakeInNewRecords added as rows (NewRecords), without a header.
    void WriteNewRecords(TRecordWriter& Writer) const;

    // ---- Following: the log grows as it is written
    // A front turns following on with Session().StartFollowing (after an open; the folders it
    // opened, and callbacks that the follow thread calls: "new records ready" and notes of a
    // file read again, no longer followed, gone, or memory running out). It marshals "ready"
    // to its own thread and there, when Busy() is Idle (else after BusyChanged(Idle)), calls
    // TakeInNewRecords; batching is the front's (at most every 100-200 ms is plenty).
    // Session().StopFollowing ends it; an open, a clear and closing the session end it too.
    struct TTakenIn {
        std::int32_t Records = 0; // records the store gained
        std::int32_t Rows = 0;    // rows added: those of them that pass the filter
        bool AtEnd = true;        // added after the last row; else put in their place in the sort
        // With rows added: the new ones were added to the counts of the last statistics
        // (started while following, and ended), and GrownStatistics gives the figures of all
        // rows; false when the front must start the statistics again.
        bool StatisticsGrew = false;
    };
    // Publishes the records the follow thread parsed, tests only them against the filter, sorts
    // the ones that pass and merges them into the rows (never a re-sort of all rows), and
    // tells RowsAdded. Statistics started while following keep their counts and the new rows
    // are added to them (StatisticsGrew); a count still running is cancelled and the front starts
    // it again. Nothing while a command runs (Busy), or while the rows are not a
    // filter's result (they gain no rows; the store still grows). Throws what a walk throws.
    TTakenIn TakeInNewRecords();
    // The figures of all rows, of the statistics that TakeInNewRecords grows; empty without.
    std::optional<TLogStatistics> GrownStatistics() const { return FStatistics.GrownFigures(); }
    // The records the last TakeInNewRecords added as rows, in the order they arrived.
    const TIntegerList& NewRecords() const { return FNewRecords; }
    // The date and time fields of the store's last record ("date time"), empty without one:
    // the time of the last new record while following. In the zone shown, as the cells are.
    std::string LastRecordTime() const;

    // For the walk's tests and benchmarks.
    TFilterEngine& Engine() { return FEngine; }
    TRecordSort& Sorter() { return FSorter; }

private:
    class TBusyScope;
    enum class TPending : std::uint8_t { None, Sort, Filter, Close };

    void Defer(TPending Pending);
    void RunPending();
    void ResetRows();
    void Notify();
    std::function<void(int)> ForwardProgress();
    void SortRows();
    void RefilterNow(const TFilterSettings& Filter);

    TLogSession& FSession;
    TViewEvents* FEvents = nullptr;
    TViewBusy FBusy = TViewBusy::Idle;
    TPending FPending = TPending::None;
    TFilterSettings FPendingFilter;

    TFilterSettings FFilter;
    bool FFiltered = false;
    TSmartSearch FLastSearch;
    std::vector<TSearchWarning> FSearchWarnings;
    TFilterEngine FEngine;
    TRecordSort FSorter;
    int FSortColumn = -1;
    bool FSortDescending = false;
    bool FUrlsDecoded = false;
    TShownClock FClock; // the log's own until SetLocalTime
    TIntegerList FRows;
    TFirstKeys FRowKeys; // of a sorted FRows, for following (SortedMerge.h); else empty
    TIntegerList FNewRecords;
    std::int32_t FCurrentRecord = -1;
    std::vector<std::string> FFileNames;
    TStatisticsWorker FStatistics; // declared last: it ends first
};
