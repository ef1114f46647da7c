// SPDX-License-Identifier: MIT
#include "QueryOptions.h"

const char* const QueryUsage =
    "usage: pelorin-query [--count] [--declared] [--stats] [--hide-image] [--only-spider]\n"
    "                     [--hide-spider] [--keyword TEXT] FILE\n"
    "\n"
    "Loads an IIS W3C log and prints the records it shows, one per line, tab-separated:\n"
    "the record number, its kind and the fourteen columns.\n"
    "\n"
    "  --count         print only the number of records and of those shown (total N, shown M)\n"
    "  --declared      print only the names of the columns the log declares\n"
    "  --stats         print only the statistics of the records shown, as one JSON object\n"
    "  --hide-image    leave out images, scripts and style sheets\n"
    "  --only-spider   show only search-engine crawlers\n"
    "  --hide-spider   leave out search-engine crawlers\n"
    "  --keyword TEXT  the smart search: a status, date, time, method, IPv4 address or free text\n"
    "  --help          print this text\n"
    "  --              end of options\n";

std::optional<TQueryOptions> ParseQueryOptions(const std::vector<std::string>& Args, std::string& Error)
{
    TQueryOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--count") {
            options.Count = true;
        } else if (arg == "--declared") {
            options.Declared = true;
        } else if (arg == "--stats") {
            options.Stats = true;
        } else if (arg == "--hide-image") {
            options.HideImage = true;
        } else if (arg == "--only-spider") {
            options.OnlySpider = true;
        } else if (arg == "--hide-spider") {
            options.HideSpider = true;
        } else if (arg == "--keyword") {
            // The search text is the next argument even when it begins with "-".
            if (++i == Args.size()) {
                Error = "--keyword needs a TEXT";
                return std::nullopt;
            }
            options.Keyword = Args[i];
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
