// SPDX-License-Identifier: MIT
// The commands of a view: open, close, filter, sort and export, and the requests that wait
// while one of them runs.
#include "LogView.h"

#include "FileNames.h"
#include "export/ExportFile.h"
#include "text/Gb18030Converter.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

// Marks the view busy for one command and tells the front, however the command ends.
class TLogView::TBusyScope {
public:
    TBusyScope(TLogView& View, TViewBusy Kind) : FView(View)
    {
        FView.FBusy = Kind;
        if (FView.FEvents != nullptr)
            FView.FEvents->BusyChanged(Kind);
    }
    ~TBusyScope()
    {
        FView.FBusy = TViewBusy::Idle;
        if (FView.FEvents != nullptr)
            FView.FEvents->BusyChanged(TViewBusy::Idle);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TLogView& FView;
};

namespace {

// Room for the rows (and their keys) to grow by half while following, made on the worker:
// growing a list of millions on the window's thread would copy it there, and fault in its new
// pages, in one stall. Room never written costs address space, not memory.
void KeepRoomToGrow(TIntegerList& Rows, TFirstKeys& Keys)
{
    constexpr std::int64_t MostRows = std::numeric_limits<std::int32_t>::max();
    const std::int64_t room = std::min<std::int64_t>(std::int64_t{Rows.Count()} * 3 / 2 + 65536, MostRows);
    if (Rows.Capacity() < room)
        Rows.SetCapacity(static_cast<std::int32_t>(room));
    if (!Keys.empty() && Keys.capacity() < static_cast<std::size_t>(room))
        Keys.reserve(static_cast<std::size_t>(room));
}

} // namespace

TLogView::TLogView(TLogSession& Session) : FSession(Session) {}

TLogView::~TLogView() { FStatistics.Cancel(); }

void TLogView::Notify()
{
    if (FEvents != nullptr)
        FEvents->RowsReset();
}

void TLogView::ResetRows()
{
    FStatistics.Cancel(); // it reads the rows
    FRows.Clear();
    FRowKeys.clear();
}

TLoadOutcome TLogView::Open(const TLoadPlan& Plan)
{
    if (FBusy != TViewBusy::Idle)
        return {}; // one load at a time, and never under a running walk
    ResetRows();
    FCurrentRecord = -1; // its record is about to be freed
    FFilter.OnlyFile = -1;
    FFiltered = false;
    FFileNames.clear();
    TLoadOutcome outcome;
    {
        const TBusyScope busy(*this, TViewBusy::Loading);
        Notify(); // the old rows go at once: their store is being replaced
        outcome = FSession.Load(Plan);
    }
    if (outcome.Abandoned)
        return outcome;
    FFileNames = DistinctFileNames(Store().Files());
    Notify();
    if (!FSession.Work().Abandoned())
        RunPending();
    return outcome;
}

void TLogView::Close()
{
    if (FBusy != TViewBusy::Idle) {
        Defer(TPending::Close);
        if (FBusy == TViewBusy::Loading)
            RequestStop(); // no use reading what is closed right after
        return;
    }
    // The list empties; the records stay loaded until the next open.
    ResetRows();
    FCurrentRecord = -1;
    FFilter.OnlyFile = -1;
    FFiltered = false;
    FLastSearch = {};
    FSearchWarnings.clear();
    Notify();
    if (FEvents != nullptr)
        FEvents->Closed();
}

TSearchProblem TLogView::CheckSearch(const TFilterSettings& Filter) const
{
    // A value taken from a record is searched as its own bytes.
    if (Filter.ExactText || !Store().AnyFileIn(TTextEncoding::Gb18030))
        return TSearchProblem::spNone;
    switch (Utf8ToGb18030(Filter.SearchText).Error) {
    case TEncodeError::eeNone: return TSearchProblem::spNone;
    case TEncodeError::eeNotUtf8: return TSearchProblem::spNotUtf8;
    case TEncodeError::eeNoConverter: return TSearchProblem::spNoConverter;
    case TEncodeError::eeNotInEncoding:
        // No record can hold it: said rather than searched as whatever a lossy conversion
        // makes of it. Files of another encoding may still hold it.
        return Store().EveryFileIn(TTextEncoding::Gb18030) ? TSearchProblem::spNotInEncoding : TSearchProblem::spNone;
    }
    return TSearchProblem::spNone;
}

void TLogView::Refilter(TFilterSettings Filter)
{
    Filter.Clock = FClock; // typed dates and times are those shown
    if (!Filter.ExactText && FFilter.ExactText && Filter.SearchText == FFilter.SearchText)
        Filter.ExactText = FFilter.ExactText;
    if (FBusy != TViewBusy::Idle) {
        FPendingFilter = std::move(Filter);
        Defer(TPending::Filter);
        return;
    }
    RefilterNow(Filter);
    RunPending();
}

void TLogView::RefilterNow(const TFilterSettings& Filter)
{
    // An expression is checked whole before anything changes: a typing error keeps the list.
    std::shared_ptr<const TSearchQuery> query;
    if (Store().Count() > 0)
        query = std::make_shared<const TSearchQuery>(CompileSearch(Store(), Filter));
    ResetRows();
    FFilter = Filter;
    FFiltered = true;
    FSearchWarnings.clear();
    if (!query) {
        FLastSearch = {};
        Notify();
        return;
    }
    if (const TSearchProblem problem = CheckSearch(Filter); problem != TSearchProblem::spNone) {
        Notify();
        throw EKeywordEncodingError(problem);
    }
    FSearchWarnings = query->Warnings();
    // Shared with the worker, which closing may leave running.
    auto rows = std::make_shared<TIntegerList>();
    auto keys = std::make_shared<TFirstKeys>();
    {
        const TBusyScope busy(*this, TViewBusy::Walking);
        Notify();
        const TWebLog& store = Store();
        const int column = FSortColumn;
        const bool descending = FSortDescending;
        const auto end = FSession.Work().Run(
            [this, &store, rows, keys, query, Filter, column, descending](std::stop_token Stop,
                                                                         const TProgress& Progress) {
                FEngine.Run(store, Filter, *query, *rows, Progress);
                // The list always shows the filtered records in the chosen order.
                if (column >= 0)
                    FSorter.Run(store, column, descending, *rows, Progress, Stop, keys.get());
                KeepRoomToGrow(*rows, *keys);
            },
            ForwardProgress());
        if (end == TBackgroundWork::TEnd::Abandoned)
            return;
    }
    FRows = std::move(*rows);
    FRowKeys = std::move(*keys);
    FLastSearch = query->WholeText();
    if (CurrentRow() < 0)
        FCurrentRecord = -1;
    Notify();
}

std::string TLogView::FilterOnCurrentField(int Column)
{
    const TWebLog& store = Store();
    const TLogRecord* record = FBusy == TViewBusy::Loading ? nullptr : store.GetRecord(FCurrentRecord);
    const std::string_view bytes = record != nullptr ? record->Fields[Column] : std::string_view();
    const TTextEncoding encoding = record != nullptr ? store.EncodingOf(FCurrentRecord) : store.Encoding();
    TFilterSettings filter = FFilter;
    filter.SearchText = LogTextToUtf8(bytes, encoding);
    filter.ExactText = std::make_pair(encoding, std::string(bytes));
    filter.OnlyFile = -1;
    const std::string text = filter.SearchText;
    Refilter(std::move(filter));
    return text;
}

void TLogView::FilterOnCurrentFile()
{
    if (FCurrentRecord < 0 || FBusy == TViewBusy::Loading || Store().Files().empty())
        return;
    TFilterSettings filter = FFilter;
    filter.SearchText.clear(); // the records of that file, all of them
    filter.ExactText.reset();
    filter.OnlyFile = static_cast<std::int32_t>(Store().FileIndexOf(FCurrentRecord));
    Refilter(std::move(filter));
}

void TLogView::SetSortOrder(int Column, bool Descending)
{
    if (Column != FSortColumn || Descending != FSortDescending)
        FRowKeys.clear(); // keys of another order
    FSortColumn = Column;
    FSortDescending = Descending;
}

void TLogView::Sort(int Column, bool Descending)
{
    SetSortOrder(Column, Descending);
    if (FBusy != TViewBusy::Idle) {
        if (FPending == TPending::None)
            Defer(TPending::Sort); // a pending filter run sorts too
        return;
    }
    SortRows();
    RunPending();
}

void TLogView::SortRows()
{
    if (FRows.Count() == 0)
        return;
    FStatistics.Cancel(); // it reads the rows the sort reorders
    auto rows = std::make_shared<TIntegerList>(std::move(FRows));
    auto keys = std::make_shared<TFirstKeys>();
    FRows.Clear();
    FRowKeys.clear();
    {
        const TBusyScope busy(*this, TViewBusy::Walking);
        Notify();
        const TWebLog& store = Store();
        const int column = FSortColumn;
        const bool descending = FSortDescending;
        const auto end = FSession.Work().Run(
            [this, &store, rows, keys, column, descending](std::stop_token Stop, const TProgress& Progress) {
                FSorter.Run(store, column, descending, *rows, Progress, Stop, keys.get());
                KeepRoomToGrow(*rows, *keys);
            },
            ForwardProgress());
        if (end == TBackgroundWork::TEnd::Abandoned)
            return;
    }
    FRows = std::move(*rows);
    FRowKeys = std::move(*keys);
    Notify();
}

bool TLogView::Export(const std::string& Target, const TExportLayout& Layout)
{
    if (FBusy != TViewBusy::Idle)
        return false; // like opening: nothing is exported from under a running walk
    auto done = std::make_shared<bool>(false);
    TExportLayout layout = Layout;
    layout.Clock = FClock;
    {
        const TBusyScope busy(*this, TViewBusy::Exporting);
        const TWebLog& store = Store();
        const TIntegerList& rows = FRows;
        const auto end = FSession.Work().Run(
            [done, &store, &rows, Target, layout](std::stop_token Stop, const TProgress& Progress) {
                *done = ExportRecords(Target, store, rows, layout, Progress, Stop);
            },
            ForwardProgress());
        if (end == TBackgroundWork::TEnd::Abandoned)
            return false;
    }
    RunPending();
    return *done;
}

void TLogView::RequestStop() { FSession.Work().RequestStop(); }

void TLogView::Abandon()
{
    FPending = TPending::None;
    FStatistics.Cancel();
    FSession.Work().Abandon();
}

void TLogView::Defer(TPending Pending)
{
    // A filter run includes a sort; a close replaces both, and a filter after a close
    // replaces the close.
    FPending = Pending;
}

// Runs, once, what arrived while a command ran.
void TLogView::RunPending()
{
    if (FBusy != TViewBusy::Idle || FSession.Work().Abandoned())
        return;
    switch (std::exchange(FPending, TPending::None)) {
    case TPending::None: break;
    case TPending::Filter: Refilter(std::move(FPendingFilter)); break;
    case TPending::Sort:
        SortRows();
        RunPending();
        break;
    case TPending::Close: Close(); break;
    }
}

// A command's progress, handed to the front on its thread.
std::function<void(int)> TLogView::ForwardProgress()
{
    return [this](int Value) {
        if (FEvents != nullptr)
            FEvents->Progress(Value);
    };
}

std::int32_t TLogView::RowOfRecord(std::int32_t Record) const
{
    if (Record < 0)
        return -1;
    // Any order (a sort): looked for, not bisected.
    const std::int32_t* items = FRows.Data();
    const std::int32_t* found = std::find(items, items + FRows.Count(), Record);
    return found == items + FRows.Count() ? -1 : static_cast<std::int32_t>(found - items);
}

std::uint64_t TLogView::StartStatistics(TStatisticsWorker::TDelivery Deliver)
{
    return FStatistics.Start(Store(), FRows, std::move(Deliver), FSession.Following(), FClock);
}

std::optional<TLogStatistics> TLogView::ComputeStatistics() const
{
    return ComputeLogStatistics(Store(), FRows, {}, StatisticsParallelThreshold, FClock);
}

void TLogView::SetLocalTime(bool Local)
{
    if (Local == LocalTime())
        return;
    FStatistics.Cancel(); // its time axis, and growing counts, are of the other zone
    FClock = Local ? TShownClock::Local() : TShownClock{};
}
