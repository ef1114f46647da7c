// SPDX-License-Identifier: MIT
#pragma once

#include "export/RecordWriter.h"

#include <optional>
#include <string>
#include <vector>

// What pelorin-query was asked to do.
struct TQueryOptions {
    bool Count = false;
    bool Declared = false;
    bool Stats = false;
    bool Help = false;
    bool Version = false;
    bool HideImage = false;
    bool OnlySpider = false;
    bool HideSpider = false;
    bool WithFile = false;
    bool WhereSql = false; // print the search as a ClickHouse condition; no FILE is read
    bool Follow = false;   // then print the records that pass as they are appended, until SIGINT
    std::string Keyword; // UTF-8, as given
    int SortColumn = -1; // a TLogColumn; -1 keeps file order
    bool SortDescending = false;
    TExportFormat Format = efTsv;
    bool CsvRaw = false; // CSV with formulas left as they stand
    bool Utf8 = false;   // TSV in UTF-8 whatever the log's encoding
    bool LocalTime = false; // dates and times in the machine's zone, not the log's UTC
    std::vector<std::string> Files; // log files and folders, at least one
};

extern const char* const QueryUsage;

// Options may stand before or after the FILEs and "--" ends them; at least one FILE, unless
// --help or --version is asked. On a usage error Error says what is wrong and the result is
// empty.
std::optional<TQueryOptions> ParseQueryOptions(const std::vector<std::string>& Args, std::string& Error);
