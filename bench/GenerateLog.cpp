// SPDX-License-Identifier: MIT
// pelorin-generate-log: writes a synthetic IIS W3C log of a given size, for load benchmarks
// and for trying the viewer on big files.
#include "GeneratedLogFile.h"
#include "LogGenerator.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* Usage =
    "usage: pelorin-generate-log --size-mb N [--seed S] [--encoding utf8|gb18030] [--crlf] OUTFILE\n"
    "\n"
    "Writes a synthetic IIS 7+ W3C extended log of at most N MiB (N may have a fraction).\n"
    "The same size, seed and options always give the same file.\n"
    "\n"
    "  --size-mb N    size of the log in MiB (1 MiB = 1048576 bytes)\n"
    "  --seed S       seed of the random sequence, an unsigned integer (default 1)\n"
    "  --encoding E   byte form of the Chinese URI stems: utf8 (default) or gb18030\n"
    "  --crlf         end lines with CR LF instead of LF\n"
    "  --help         print this text\n";

// What ParseOptions hands to main. With Help set, the other fields may still be unset or
// incomplete, so main looks at Help before it uses them.
struct TGenerateOptions {
    TLogGeneratorOptions Log;
    std::string File;
    bool Help = false;
};

// The whole text has to be the number: "12" passes, while "12x", an empty text or a value too
// large for T gives nullopt. from_chars takes neither leading blanks nor a plus sign, and no minus
// for an unsigned T.
template <typename T>
std::optional<T> ParseNumber(std::string_view Text)
{
    T value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc{} || end != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

// Returns nullopt with the reason in Error at the first bad argument. An option given twice keeps
// its last value, but a second OUTFILE is an error.
std::optional<TGenerateOptions> ParseOptions(int Argc, char** Argv, std::string& Error)
{
    TGenerateOptions options;
    bool sizeGiven = false;
    for (int i = 1; i < Argc; ++i) {
        const std::string_view arg = Argv[i];
        // Takes the argument after the current option and moves i onto it, so the loop does not
        // read it again as an option or a file. It must be called at most once per option.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= Argc) {
                Error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string_view(Argv[++i]);
        };
        // Returns at once, so help needs neither a size nor a file. A mistake earlier on the
        // command line still wins, since it is met first.
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg == "--size-mb") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const auto megabytes = ParseNumber<double>(*text);
            // Written as !(x > 0) so that NaN, which from_chars can parse, is refused along with
            // zero and negatives. The upper bound of 1048576 MiB (1 TiB) also stops infinity and
            // keeps the conversion below within 64 bits.
            if (!megabytes || !(*megabytes > 0) || *megabytes > 1024.0 * 1024.0) {
                Error = "--size-mb wants a positive number of MiB, not " + std::string(*text);
                return std::nullopt;
            }
            // The cast drops a fraction of a byte: 1.5 gives exactly 1572864, and 0.3 gives 314572
            // from 314572.8.
            options.Log.SizeBytes = static_cast<std::uint64_t>(*megabytes * 1024.0 * 1024.0);
            sizeGiven = true;
        } else if (arg == "--seed") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const auto seed = ParseNumber<std::uint64_t>(*text);
            if (!seed) {
                Error = "--seed wants an unsigned integer, not " + std::string(*text);
                return std::nullopt;
            }
            options.Log.Seed = *seed;
        } else if (arg == "--encoding") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            if (*text == "utf8" || *text == "utf-8") {
                options.Log.Encoding = TGeneratedEncoding::Utf8;
            } else if (*text == "gb18030" || *text == "gbk") {
                options.Log.Encoding = TGeneratedEncoding::Gb18030;
            } else {
                Error = "--encoding wants utf8 or gb18030, not " + std::string(*text);
                return std::nullopt;
            }
        } else if (arg == "--crlf") {
            options.Log.Crlf = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here: it is taken as an ordinary OUTFILE name.
            Error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (!options.File.empty()) {
            Error = "only one OUTFILE may be given";
            return std::nullopt;
        } else {
            options.File = arg;
        }
    }
    // Needs its own flag, because SizeBytes alone would not tell whether the option was given.
    if (!sizeGiven) {
        Error = "--size-mb is required";
        return std::nullopt;
    }
    if (options.File.empty()) {
        Error = "no OUTFILE given";
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    // A bad command line ends with status 2 and the usage text, a failed write further down with 1
    // and the reason alone, so scripts can tell them apart.
    if (!options) {
        std::fprintf(stderr, "pelorin-generate-log: %s\n%s", error.c_str(), Usage);
        return 2;
    }
    if (options->Help) {
        std::fputs(Usage, stdout);
        return 0;
    }

    // The clock covers setting up the generator, producing the text and writing it, since
    // WriteGeneratedLog fills and writes in turn. The MiB/s printed is thus the rate of both
    // together.
    const auto start = std::chrono::steady_clock::now();
    TLogGenerator generator(options->Log);
    if (!WriteGeneratedLog(generator, options->File, error)) {
        std::fprintf(stderr, "pelorin-generate-log: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The counters are read only after the write has succeeded, when the generator has run to its
    // end.
    const auto bytes = static_cast<double>(generator.BytesWritten());
    const auto lines = static_cast<double>(generator.DataLines());
    // The casts match %llu whatever type the counters have. The two conditions avoid a division by
    // zero when there are no data lines or the clock shows no time passed.
    std::printf("%s: %llu bytes, %llu data lines, %llu header blocks, %.1f bytes per data line, "
                "%.2f s (%.0f MiB/s)\n",
                options->File.c_str(), static_cast<unsigned long long>(generator.BytesWritten()),
                static_cast<unsigned long long>(generator.DataLines()),
                static_cast<unsigned long long>(generator.HeaderBlocks()),
                lines > 0 ? bytes / lines : 0.0, seconds,
                seconds > 0 ? bytes / (1024.0 * 1024.0) / seconds : 0.0);
    return 0;
}
