// SPDX-License-Identifier: MIT
#include "QueryOptions.h"

const char* const QueryUsage = "usage: pelorin-query [--count] [--declared] FILE\n"
                               "\n"
                               "Loads an IIS W3C log and prints its records, one per line, tab-separated:\n"
                               "the record number, its kind and the fourteen columns.\n"
                               "\n"
                               "  --count     print only the number of records (total N)\n"
                               "  --declared  print only the names of the columns the log declares\n"
                               "  --help      print this text\n"
                               "  --          end of options\n";

std::optional<TQueryOptions> ParseQueryOptions(const std::vector<std::string>& Args, std::string& Error)
{
    TQueryOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& arg : Args) {
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--count") {
            options.Count = true;
        } else if (arg == "--declared") {
            options.Declared = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else {
            Error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (options.Help)
        return options;
    if (files.size() != 1) {
        Error = files.empty() ? "no FILE given" : "only one FILE may be given";
        return std::nullopt;
    }
    options.File = files.front();
    return options;
}
