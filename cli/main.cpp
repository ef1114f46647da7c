// SPDX-License-Identifier: MIT
// pelorin-query: the command-line face of the log store, for scripts and for checking the
// loader against logs from elsewhere.
#include "text/Utf8Text.h"
#include "QueryOptions.h"
#include "export/RecordWriter.h"
#include "filtering/FilterEngine.h"
#include "filtering/KeywordEncoding.h"
#include "filtering/RecordSort.h"
#include "filtering/SearchSql.h"
#include "logstore/LogUnit.h"
#include "statistics/LogStatistics.h"
#include "statistics/StatsJson.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum TExitCode { ExitOk = 0, ExitLoadFailed = 1, ExitUsage = 2 };

void Fail(const std::string& Message) { std::fprintf(stderr, "pelorin-query: %s\n", Message.c_str()); }

// One plain FILE goes through the single-file loader, so that its output and its messages
// stay as they always were; anything else is loaded as a list of files.
bool IsOnePlainFile(const TQueryOptions& Options, const TLoadPlan& Plan)
{
    return Options.Files.size() == 1 && Plan.Failures.empty() && Plan.Sources.size() == 1 &&
           Plan.Sources.front().Path == Options.Files.front() &&
           Plan.Sources.front().Compression == TCompression::cmNone;
}

// Loads the files; false, with every file that could not be read named, when any could not.
bool Load(const TQueryOptions& Options)
{
    const TLoadPlan plan = PlanLoad(Options.Files);
    if (IsOnePlainFile(Options, plan)) {
        const std::string& file = Options.Files.front();
        WebLog->LoadFromFile(file);
        if (WebLog->FileError() != 0) {
            Fail(file + ": " + std::strerror(WebLog->FileError()));
            return false;
        }
        return true;
    }
    WebLog->LoadFromFiles(plan);
    for (const TLoadFailure& failure : WebLog->Failures())
        Fail(failure.FileName + ": " + failure.Cause);
    return WebLog->Failures().empty();
}

// The name the file column shows: the path, and the entry inside an archive.
std::vector<std::string> FileColumnTexts(const TWebLog& Log)
{
    std::vector<std::string> names;
    for (const TLogFile& file : Log.Files())
        names.push_back(file.ColumnText());
    return names;
}

int Query(const TQueryOptions& Options)
{
    try {
        if (!Load(Options))
            return ExitLoadFailed;
    } catch (const EWebLogError& error) {
        Fail(error.what());
        return ExitLoadFailed;
    }

    TFilterSettings settings;
    settings.HideImage = Options.HideImage;
    settings.OnlySpider = Options.OnlySpider;
    settings.HideSpider = Options.HideSpider;
    // The engine encodes the keyword for each file; a keyword that a GB18030 log cannot hold
    // is an error only when every file is such a log (the others may still hold it).
    const auto& files = WebLog->Files();
    const auto isGb18030 = [](const TLogFile& File) { return File.Encoding == TTextEncoding::Gb18030; };
    const bool anyGb18030 = files.empty() ? WebLog->Encoding() == TTextEncoding::Gb18030
                                          : std::any_of(files.begin(), files.end(), isGb18030);
    const bool allGb18030 = files.empty() ? anyGb18030 : std::all_of(files.begin(), files.end(), isGb18030);
    switch (anyGb18030 ? KeywordInLogEncoding(Options.Keyword, TTextEncoding::Gb18030).Error : TEncodeError::eeNone) {
    case TEncodeError::eeNone:
        break;
    case TEncodeError::eeNotUtf8:
        Fail("the keyword is not valid UTF-8 and cannot be searched in a GB18030 log");
        return ExitUsage;
    case TEncodeError::eeNotInEncoding:
        if (!allGb18030)
            break;
        Fail("the keyword cannot be written in the log's encoding");
        return ExitUsage;
    case TEncodeError::eeNoConverter:
        Fail("this system has no GB18030 converter to search a GB18030 log");
        return ExitLoadFailed;
    }
    settings.SearchText = Options.Keyword; // the engine encodes it for each file
    std::optional<TSearchQuery> query;
    try {
        query = CompileSearch(*WebLog, settings);
    } catch (const ESearchError& error) {
        Fail(SearchErrorText(error.Error(), TMessageLanguage::English));
        return ExitUsage;
    }
    for (const TSearchWarning& warning : query->Warnings())
        Fail("warning: " + SearchWarningText(warning, TMessageLanguage::English));
    TIntegerList shown;
    TFilterEngine().Run(*WebLog, settings, *query, shown);
    if (Options.SortColumn >= 0)
        TRecordSort().Run(*WebLog, Options.SortColumn, Options.SortDescending, shown);

    TExportLayout layout;
    layout.Format = Options.Format;
    layout.FileColumn = Options.WithFile;
    layout.Encoding = WebLog->Encoding();
    TRecordWriter out(stdout, layout);
    if (Options.Count) {
        out.WriteLine("total " + std::to_string(WebLog->Count()));
        out.WriteLine("shown " + std::to_string(shown.Count()));
    }
    if (Options.Declared) {
        for (int column = 0; column < FieldCount; ++column)
            if (WebLog->HasField(column))
                out.WriteLine(FieldNames[static_cast<std::size_t>(column)]);
    }
    if (Options.Stats) {
        const std::optional<TLogStatistics> stats = ComputeLogStatistics(*WebLog, shown);
        // Figures of several files name values from any of them: in a mixed store a value that
        // is not UTF-8 comes from a GB18030 file.
        out.WriteLine(StatisticsJson(*stats, [&](std::string_view Text) {
            const bool utf8 = !anyGb18030 ||
                              (!allGb18030 && IsValidUtf8(reinterpret_cast<const unsigned char*>(Text.data()), Text.size()));
            return LogTextToUtf8(Text, utf8 ? TTextEncoding::Utf8 : TTextEncoding::Gb18030);
        }));
    }
    if (!Options.Count && !Options.Declared && !Options.Stats) {
        const std::vector<std::string> fileNames = Options.WithFile ? FileColumnTexts(*WebLog) : std::vector<std::string>();
        out.WriteHeader();
        for (std::int32_t row = 0; row < shown.Count(); ++row) {
            const std::int32_t record = shown.GetItem(row);
            if (!files.empty()) // the bytes of each file are converted from its own encoding
                out.SetEncoding(WebLog->EncodingOf(record));
            out.WriteRecord(record, *WebLog->GetRecord(record),
                            Options.WithFile ? fileNames[WebLog->FileIndexOf(record)] : std::string_view());
        }
    }
    if (!out.Flush()) {
        Fail(std::string("cannot write the output: ") + std::strerror(errno));
        return ExitLoadFailed;
    }
    return ExitOk;
}

// Memory can run out anywhere in a run, in the load, the filter or the output; so can any
// other error with a message for the user.
int Run(const TQueryOptions& Options)
{
    try {
        return Query(Options);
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
    if (options->WhereSql)
        return PrintWhereSql(*options);

    InitLogUnit();
    const int code = Run(*options);
    FinalLogUnit();
    return code;
}
