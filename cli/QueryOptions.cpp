// SPDX-License-Identifier: MIT
#include "QueryOptions.h"

#include "logstore/LogRecord.h"

// Turns the arguments of pelorin-query into a TQueryOptions, or into an error text, and holds the
// usage text. ParseQueryOptions first walks the arguments once, setting flags and gathering files,
// with ParseSort resolving the column of --sort. Rules that concern several options are checked
// after the walk, so the order in which options are given does not matter to them. The checks
// themselves have an order: help and version come first, then --follow, then --where-sql, which
// needs no file, and last the rules for printing records.
const char* const QueryUsage =
    "usage: pelorin-query [--count] [--declared] [--stats] [--hide-image] [--only-spider]\n"
    "                     [--hide-spider] [--with-file] [--keyword TEXT] [--sort COLUMN[:desc]]\n"
    "                     [--format tsv|csv] [--csv-raw] [--utf8] [--local-time] [--follow]\n"
    "                     FILE...\n"
    "       pelorin-query --where-sql [--hide-image] [--only-spider] [--hide-spider]\n"
    "                     [--keyword TEXT]\n"
    "       pelorin-query --help | --version\n"
    "\n"
    "Loads IIS W3C logs and prints the records they show, one per line, tab-separated:\n"
    "the record number, its kind and the fourteen columns, in file order unless --sort.\n"
    "A FILE may be a folder, which stands for the logs in it and its subfolders (*.log and\n"
    "the compressed kinds), and a log compressed with gzip, bzip2, xz or zstd, or a zip\n"
    "archive of logs. Files are read in the order of their paths and their records numbered\n"
    "on from one file to the next. When a file cannot be read, each such file is named and\n"
    "nothing is printed.\n"
    "\n"
    "  --count         print only the number of records and of those shown (total N, shown M)\n"
    "  --declared      print only the names of the columns the log declares\n"
    "  --stats         print only the statistics of the records shown, as one JSON object\n"
    "  --hide-image    leave out images, scripts and style sheets\n"
    "  --only-spider   show only search-engine crawlers\n"
    "  --hide-spider   leave out search-engine crawlers\n"
    "  --with-file     print the file of each record after its number\n"
    "  --keyword TEXT  what the search box takes: a status, date, time, method, IPv4 address\n"
    "                  or free text, or an expression of column terms such as\n"
    "                  'status:5xx taken:>1000 -ua:bot' (the README has the syntax)\n"
    "  --sort COLUMN   order the records by a column named as in the header line (date,\n"
    "                  sc-status, time-taken...); COLUMN:desc for the reverse order; ties\n"
    "                  stay in file order\n"
    "  --format F      tsv (the default) or csv: RFC 4180, UTF-8 with a byte-order mark; a\n"
    "                  field a spreadsheet would run as a formula (=, +, -, @, tab, CR first)\n"
    "                  is written as text, behind an apostrophe\n"
    "  --csv-raw       csv with every field as it stands, formulas too\n"
    "  --utf8          tsv in UTF-8 whatever the log's encoding (GB18030 converted, bytes\n"
    "                  that are no text as U+FFFD), as a log store needs it\n"
    "  --local-time    dates and times in this machine's zone (TZ) rather than the log's\n"
    "                  UTC: the date and time columns print the shown day and the shown time\n"
    "                  with its offset (22:05:00+08:00), --keyword reads typed dates and\n"
    "                  times in the zone, and --stats counts on its clock\n"
    "  --follow        then go on printing the records that pass the filters as lines are\n"
    "                  appended to the files (and new logs appear in a FILE that is a\n"
    "                  folder), in the order they arrive whatever --sort says, until\n"
    "                  interrupted (Ctrl+C ends it with status 0); not with --count,\n"
    "                  --declared or --stats\n"
    "  --where-sql     print the filters and --keyword as a condition for the WHERE clause\n"
    "                  of the table of docs/LOG-STORE.md (ClickHouse); reads no FILE\n"
    "  --help          print this text\n"
    "  --version       print the program's name and version\n"
    "  --              end of options\n";

namespace {

// COLUMN or COLUMN:desc (COLUMN:asc is accepted too).
bool ParseSort(std::string Text, TQueryOptions& Options)
{
    // Reset first, because --sort may be given more than once: "--sort date:desc --sort date" ends
    // in ascending order.
    Options.SortDescending = false;
    // Splits at the last colon. "sc-status:desc" has it at index 9, so the direction is "desc" and
    // Text is cut to "sc-status". "date:" leaves an empty direction and is refused.
    if (const std::size_t colon = Text.rfind(':'); colon != std::string::npos) {
        const std::string direction = Text.substr(colon + 1);
        if (direction != "desc" && direction != "asc")
            return false;
        Options.SortDescending = direction == "desc";
        Text.resize(colon);
    }
    // The name must match exactly, case included, and its index in FieldNames becomes the sort
    // column.
    for (int column = 0; column < FieldCount; ++column)
        if (FieldNames[static_cast<std::size_t>(column)] == Text) {
            Options.SortColumn = column;
            return true;
        }
    return false;
}

} // namespace

// Args must not include the program's name, which would be taken for a FILE. Error is written just
// when the result is empty, so on success it keeps what the caller had in it.
std::optional<TQueryOptions> ParseQueryOptions(const std::vector<std::string>& Args, std::string& Error)
{
    TQueryOptions options;
    std::vector<std::string> files;
    // Tells an explicit "--format tsv" from the default, which options.Format alone cannot show.
    // The check of --csv-raw needs the difference.
    bool tsvAsked = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        // An empty argument and a lone "-" count as files. After "--" everything does, a second
        // "--" included, which is how a file whose name begins with '-' can be given.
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
        } else if (arg == "--with-file") {
            options.WithFile = true;
        } else if (arg == "--follow") {
            options.Follow = true;
        } else if (arg == "--where-sql") {
            options.WhereSql = true;
        } else if (arg == "--keyword") {
            // The search text is the next argument even when it begins with "-".
            if (++i == Args.size()) {
                Error = "--keyword needs a TEXT";
                return std::nullopt;
            }
            // The text is taken unparsed, and when --keyword is repeated the last one holds.
            options.Keyword = Args[i];
        } else if (arg == "--sort") {
            // The test for the end must come first: it steps i onto the value, and Args[i] may be
            // read only if there is one.
            if (++i == Args.size() || !ParseSort(Args[i], options)) {
                Error = "--sort needs a COLUMN of the header line, optionally followed by :desc";
                return std::nullopt;
            }
        } else if (arg == "--format") {
            if (++i == Args.size() || (Args[i] != "tsv" && Args[i] != "csv")) {
                Error = "--format needs tsv or csv";
                return std::nullopt;
            }
            options.Format = Args[i] == "csv" ? efCsv : efTsv;
            // Follows the last --format given, so "--format tsv --format csv --csv-raw" is
            // accepted.
            tsvAsked = options.Format == efTsv;
        } else if (arg == "--csv-raw") {
            options.CsvRaw = true;
        } else if (arg == "--utf8") {
            options.Utf8 = true;
        } else if (arg == "--local-time") {
            options.LocalTime = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--version") {
            options.Version = true;
        } else {
            // Values are separate arguments, so "--format=csv" ends up here as an unknown option.
            Error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Returns before the rules below, so "--help --follow --count" is no error and no FILE is
    // needed. An unknown option has already failed in the loop, even beside --help.
    if (options.Help || options.Version)
        return options;
    // Stands before the --where-sql branch, which returns by itself and would otherwise let
    // --follow through.
    if (options.Follow && (options.Count || options.Declared || options.Stats || options.WhereSql)) {
        Error = "--follow prints records: not with --count, --declared, --stats or --where-sql";
        return std::nullopt;
    }
    if (options.WhereSql) {
        if (options.LocalTime) { // the store's columns are UTC: its condition must be too
            Error = "--where-sql writes the log's UTC: not with --local-time";
            return std::nullopt;
        }
        if (!files.empty()) {
            Error = "--where-sql reads no FILE";
            return std::nullopt;
        }
        // Leaves before the check for a missing FILE, with options.Files empty.
        return options;
    }
    // Applied after the loop, so --csv-raw implies csv wherever it stands, and "--csv-raw --format
    // tsv" is refused just like the reverse order.
    if (options.CsvRaw) {
        if (tsvAsked) {
            Error = "--csv-raw writes csv, not tsv";
            return std::nullopt;
        }
        options.Format = efCsv;
    }
    if (files.empty()) {
        Error = "no FILE given";
        return std::nullopt;
    }
    // The files are handed over at the very end, so the early returns for help, version and
    // --where-sql carry none, and a result that gets here has at least one.
    options.Files = std::move(files);
    return options;
}
