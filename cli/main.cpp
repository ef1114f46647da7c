// SPDX-License-Identifier: MIT
// pelorin-query: the command-line face of the log store, for scripts and for checking the
// loader against logs from elsewhere.
#include "KeywordEncoding.h"
#include "LogTextUtf8.h"
#include "QueryOptions.h"
#include "export/RecordWriter.h"
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "logstore/LogUnit.h"
#include "statistics/LogStatistics.h"
#include "statistics/StatsJson.h"
#include "text/ModulePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

enum TExitCode { ExitOk = 0, ExitLoadFailed = 1, ExitUsage = 2 };

void Fail(const std::string& Message) { std::fprintf(stderr, "pelorin-query: %s\n", Message.c_str()); }

int Query(const TQueryOptions& Options)
{
    try {
        WebLog->LoadFromFile(Options.File);
    } catch (const EWebLogError& error) {
        Fail(error.what());
        return ExitLoadFailed;
    }
    if (WebLog->FileError() != 0) {
        Fail(Options.File + ": " + std::strerror(WebLog->FileError()));
        return ExitLoadFailed;
    }

    TFilterSettings settings;
    settings.HideImage = Options.HideImage;
    settings.OnlySpider = Options.OnlySpider;
    settings.HideSpider = Options.HideSpider;
    TEncodedText keyword = KeywordInLogEncoding(Options.Keyword, WebLog->Encoding());
    switch (keyword.Error) {
    case TEncodeError::eeNone:
        break;
    case TEncodeError::eeNotUtf8:
        Fail("the keyword is not valid UTF-8 and cannot be searched in a GB18030 log");
        return ExitUsage;
    case TEncodeError::eeNotInEncoding:
        Fail("the keyword cannot be written in the log's encoding");
        return ExitUsage;
    case TEncodeError::eeNoConverter:
        Fail("this system has no GB18030 converter to search a GB18030 log");
        return ExitLoadFailed;
    }
    settings.SearchText = std::move(keyword.Bytes);
    TIntegerList shown;
    TFilterEngine().Run(*WebLog, settings, shown);
    if (Options.SortColumn >= 0)
        TRecordSort().Run(*WebLog, Options.SortColumn, Options.SortDescending, shown);

    TExportLayout layout;
    layout.Format = Options.Format;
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
        const TTextEncoding encoding = WebLog->Encoding();
        out.WriteLine(StatisticsJson(*stats, [&](std::string_view Text) { return LogTextToUtf8(Text, encoding); }));
    }
    if (!Options.Count && !Options.Declared && !Options.Stats) {
        out.WriteHeader();
        for (std::int32_t row = 0; row < shown.Count(); ++row) {
            const std::int32_t record = shown.GetItem(row);
            out.WriteRecord(record, *WebLog->GetRecord(record));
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

    InitMyUnit();
    InitLogUnit();
    const int code = Run(*options);
    FinalLogUnit();
    FinalMyUnit();
    return code;
}
