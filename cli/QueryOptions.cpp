// SPDX-License-Identifier: MIT
#include "QueryOptions.h"

const char* const QueryUsage =
    "usage: pelorin-query [--count] [--declared] [--hide-image] [--only-spider] [--hide-spider]\n"
    "                     [--with-file] [--keyword TEXT] FILE...\n"
    "\n"
    "Loads IIS W3C logs and prints the records they show, one per line, tab-separated:\n"
    "the record number, its kind and the fourteen columns. A FILE may be a folder, which\n"
    "stands for the logs in it and its subfolders (*.log and the compressed kinds), and a\n"
    "log compressed with gzip, bzip2, xz or zstd, or a zip archive of logs. Files are read\n"
    "in the order of their paths and their records numbered on from one file to the next.\n"
    "When a file cannot be read, each such file is named and nothing is printed.\n"
    "\n"
    "  --count         print only the number of records and of those shown (total N, shown M)\n"
    "  --declared      print only the names of the columns the log declares\n"
    "  --hide-image    leave out images, scripts and style sheets\n"
    "  --only-spider   show only search-engine crawlers\n"
    "  --hide-spider   leave out search-engine crawlers\n"
    "  --with-file     print the file of each record after its number\n"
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
        } else if (arg == "--hide-image") {
            options.HideImage = true;
        } else if (arg == "--only-spider") {
            options.OnlySpider = true;
        } else if (arg == "--hide-spider") {
            options.HideSpider = true;
        } else if (arg == "--with-file") {
            options.WithFile = true;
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
    if (files.empty()) {
        Error = "no FILE given";
        return std::nullopt;
    }
    options.Files = std::move(files);
    return options;
}
