// SPDX-License-Identifier: MIT
// pelorin-query: the command-line face of the log store, for scripts and for checking the
// loader against logs from elsewhere. Options, then a session and a view of it, as the window
// has, then a writer: what the command line prints is what the window shows.
#include "QueryFollow.h"
#include "QueryOptions.h"
#include "base/Version.h"
#include "export/RecordWriter.h"
#include "filtering/SearchSql.h"
#include "statistics/StatsJson.h"
#include "text/Utf8Text.h"
#include "view/LogView.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

enum TExitCode { ExitOk = 0, ExitLoadFailed = 1, ExitUsage = 2 };

void Fail(const std::string& Message) { std::fprintf(stderr, "pelorin-query: %s\n", Message.c_str()); }

// One plain FILE keeps the messages a single log always had: a fields directive without
// names is said on its own.
bool IsOnePlainFile(const TQueryOptions& Options, const TLoadPlan& Plan)
{
    return Options.Files.size() == 1 && Plan.Failures.empty() && Plan.Sources.size() == 1 &&
           Plan.Sources.front().Path == Options.Files.front() &&
           Plan.Sources.front().Compression == TCompression::cmNone;
}

// Loads the files; false, with every file that could not be read named, when any could not.
bool Load(const TQueryOptions& Options, TLogView& View)
{
    const TLoadPlan plan = PlanLoad(Options.Files);
    const TLoadOutcome outcome = View.Open(plan);
    if (outcome.Failure)
        std::rethrow_exception(outcome.Failure);
    const bool onePlainFile = IsOnePlainFile(Options, plan);
    for (const TLoadFailure& failure : View.Store().Failures())
        Fail(failure.BadHeader && onePlainFile ? failure.Cause : failure.FileName + ": " + failure.Cause);
    return View.Store().Failures().empty();
}

// The search text's problem in words, with the exit status it earns; empty when it can run.
int SearchProblem(TSearchProblem Problem)
{
    switch (Problem) {
    case TSearchProblem::spNone: return ExitOk;
    case TSearchProblem::spNotUtf8:
        Fail("the keyword is not valid UTF-8 and cannot be searched in a GB18030 log");
        return ExitUsage;
    case TSearchProblem::spNotInEncoding:
        Fail("the keyword cannot be written in the log's encoding");
        return ExitUsage;
    case TSearchProblem::spNoConverter:
        Fail("this system has no GB18030 converter to search a GB18030 log");
        return ExitLoadFailed;
    }
    return ExitOk;
}

int Query(const TQueryOptions& Options, TLogView& View, int InterruptFd)
{
    try {
        if (!Load(Options, View))
            return ExitLoadFailed;
    } catch (const EWebLogError& error) {
        Fail(error.what());
        return ExitLoadFailed;
    }

    TFilterSettings filter;
    filter.HideImage = Options.HideImage;
    filter.OnlySpider = Options.OnlySpider;
    filter.HideSpider = Options.HideSpider;
    filter.SearchText = Options.Keyword; // the engine encodes it for each file
    if (const int problem = SearchProblem(View.CheckSearch(filter)); problem != ExitOk)
        return problem;
    View.SetSortOrder(Options.SortColumn, Options.SortDescending);
    View.SetLocalTime(Options.LocalTime);
    try {
        View.Refilter(filter);
    } catch (const ESearchError& error) {
        Fail(SearchErrorText(error.Error(), TMessageLanguage::English));
        return ExitUsage;
    }
    for (const TSearchWarning& warning : View.SearchWarnings())
        Fail("warning: " + SearchWarningText(warning, TMessageLanguage::English));

    const TWebLog& store = View.Store();
    TExportLayout layout;
    layout.Format = Options.Format;
    layout.FileColumn = Options.WithFile;
    layout.Encoding = store.Encoding();
    layout.CsvRaw = Options.CsvRaw;
    layout.TsvAsUtf8 = Options.Utf8;
    TRecordWriter out(stdout, layout);
    if (Options.Count) {
        out.WriteLine("total " + std::to_string(store.Count()));
        out.WriteLine("shown " + std::to_string(View.RowCount()));
    }
    if (Options.Declared) {
        for (int column = 0; column < FieldCount; ++column)
            if (store.HasField(column))
                out.WriteLine(FieldNames[static_cast<std::size_t>(column)]);
    }
    if (Options.Stats) {
        const std::optional<TLogStatistics> stats = View.ComputeStatistics();
        out.WriteLine(StatisticsJson(*stats)); // each value decoded by its own file's encoding
    }
    if (!Options.Count && !Options.Declared && !Options.Stats)
        View.WriteRows(out);
    if (!out.Flush()) {
        Fail(std::string("cannot write the output: ") + std::strerror(out.Error()));
        return ExitLoadFailed;
    }
    if (Options.Follow && !FollowAndPrint(View, Options.Files, out, InterruptFd))
        return ExitLoadFailed;
    return ExitOk;
}

// Memory can run out anywhere in a run, in the load, the filter or the output; so can any
// other error with a message for the user.
int Run(const TQueryOptions& Options)
{
    // Before any thread starts: every thread inherits the blocked signals.
    const int interruptFd = Options.Follow ? TakeInterruptsAsEvents() : -1;
    try {
        TBlockingWaiter waiter;
        TLogSession session(waiter);
        TLogView view(session);
        return Query(Options, view, interruptFd);
    } catch (const std::bad_alloc&) {
        Fail("内存不足，无法完成这项操作。");
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    return ExitLoadFailed;
}

// The filters and the search as a condition on the log store's table; no file is read.
int PrintWhereSql(const TQueryOptions& Options)
{
    TFilterSettings settings;
    settings.HideImage = Options.HideImage;
    settings.OnlySpider = Options.OnlySpider;
    settings.HideSpider = Options.HideSpider;
    settings.SearchText = Options.Keyword;
    try {
        std::printf("%s\n", ClickHouseCondition(settings).c_str());
    } catch (const ESearchError& error) {
        Fail(SearchErrorText(error.Error(), TMessageLanguage::English));
        return ExitUsage;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseQueryOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        Fail(error);
        std::fputs(QueryUsage, stderr);
        return ExitUsage;
    }
    if (options->Help) {
        std::fputs(QueryUsage, stdout);
        return ExitOk;
    }
    if (options->Version) {
        std::printf("pelorin-query %s\n", PelorinVersion);
        return ExitOk;
    }
    if (options->WhereSql)
        return PrintWhereSql(*options);
    return Run(*options);
}
