// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "base/Version.h"

#include <cstdio>

// Reads the command line into options and, when they call for no window, answers on the terminal
// with an exit status. ParseWindowOptions does the reading and prints nothing; a usage error comes
// back as an empty result with the reason in Error. AnswerOnTerminal calls it and turns the
// outcome into output, and its own empty result means that the window may start.
const char* const WindowUsage =
    "usage: pelorin [--version] [--help] [--follow] [--lang en|zh] [FILE|FOLDER...]\n"
    "\n"
    "Opens a window on IIS W3C logs. Each FILE is opened at start, read as one log with\n"
    "the others: a folder stands for the logs in it and its subfolders (*.log and the\n"
    "compressed kinds), and a log may be compressed with gzip, bzip2, xz or zstd, or be a\n"
    "zip archive of logs.\n"
    "\n"
    "  --follow        follow the files as they are written: new records are shown as\n"
    "                  they arrive, and new logs in a FOLDER are picked up\n"
    "  --lang en|zh    the window's language, English or Chinese; without it\n"
    "                  PELORIN_LANG=en|zh chooses, else the language last chosen in\n"
    "                  the window's Language menu, else Chinese\n"
    "  --help          print this text\n"
    "  --version       print the program's name and version\n"
    "  --              end of options\n";

namespace {

enum TExitCode { ExitOk = 0, ExitUsage = 2 };

// A second dash rules a word out: "-style" is passed over, while "--style" ends as an unknown
// option.
bool IsQtOption(const std::string& Arg) { return Arg.size() > 1 && Arg[0] == '-' && Arg[1] != '-'; }

} // namespace

std::optional<TWindowOptions> ParseWindowOptions(const std::vector<std::string>& Args, std::string& Error)
{
    TWindowOptions options;
    bool optionsEnded = false;
    for (auto next = Args.begin(); next != Args.end(); ++next) {
        const std::string& arg = *next;
        // After "--" even "--help" names a file. A lone "-" and an empty word count as files too,
        // so they never reach the option tests.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.Files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (arg == "--follow") {
            options.Follow = true;
        } else if (arg == "--lang" || arg.starts_with("--lang=")) {
            const bool joined = arg != "--lang";
            // The step moves next onto the value, and the loop's own step then passes it. A
            // "--lang" in last place stops here, before next is read.
            if (!joined && ++next == Args.end()) {
                Error = "--lang needs a language: en or zh";
                return std::nullopt;
            }
            // "--lang=zh" loses its first seven characters and leaves "zh".
            const std::string name = joined ? arg.substr(std::string_view("--lang=").size()) : *next;
            options.Language = LanguageNamed(name);
            if (!options.Language) {
                Error = "unknown language " + name + " (en or zh)";
                return std::nullopt;
            }
        } else if (!IsQtOption(arg)) {
            Error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return options;
}

std::optional<int> AnswerOnTerminal(const std::vector<std::string>& Args)
{
    std::string error;
    const std::optional<TWindowOptions> options = ParseWindowOptions(Args, error);
    if (!options) {
        std::fprintf(stderr, "pelorin: %s\n", error.c_str());
        std::fputs(WindowUsage, stderr);
        return ExitUsage;
    }
    // Help is tested first, so with both --help and --version only the usage is printed.
    if (options->Help) {
        std::fputs(WindowUsage, stdout);
        return ExitOk;
    }
    if (options->Version) {
        std::printf("pelorin %s\n", PelorinVersion);
        return ExitOk;
    }
    return std::nullopt;
}
