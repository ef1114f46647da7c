// SPDX-License-Identifier: MIT
// The compiled walk (parser, encoded tests, cheapest-first order, two threads) against a
// plain evaluator of the same questions, on random expressions over random records.
#include "filtering/FilterEngine.h"
#include "support/LogFixture.h"
#include "text/PercentDecoding.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

namespace {

// An IPv4 address as it is usually written: a mapped one as its IPv4 part, each part without
// leading zeros. Anything else as it is.
std::string CanonicalIpv4(std::string Ip)
{
    if (Ip.rfind("::ffff:", 0) == 0)
        Ip.erase(0, 7);
    // A colon, a dash or a letter means there are no dotted decimal parts to tidy, so "-" and
    // "2001:db8::5" come back as they are.
    if (Ip.find_first_not_of("0123456789.") != std::string::npos)
        return Ip;
    std::string canonical;
    // The bound is <= because the last part has no dot after it: its end is the text's size, and
    // the step past that ends the loop.
    for (std::size_t at = 0; at <= Ip.size();) {
        const std::size_t dot = std::min(Ip.find('.', at), Ip.size());
        std::string part = Ip.substr(at, dot - at);
        // At least one digit is kept, so "010" becomes "10" and "0" stays "0" instead of
        // vanishing.
        part.erase(0, std::min(part.find_first_not_of('0'), part.size() - 1));
        canonical += (at == 0 ? "" : ".") + part;
        at = dot + 1;
    }
    return canonical;
}

// The order of these fields matters: TQuestionMaker::Row fills them by position, and the test
// writes them under a header in the same order.
struct TRow {
    std::string Date, Time, Method, Uri, Ip, Status, Agent, Referer, Taken;
};

// An expression as text, and what it asks of a row, written out plainly.
struct TQuestion {
    std::string Text;
    std::function<bool(const TRow&)> Holds;
    // True when Text is several terms side by side with no parentheses around them. Whoever
    // negates it, or puts it inside an AND, must add them first.
    bool Compound = false;
};

std::string Upper(std::string Text)
{
    // Folds ASCII letters only and leaves every other byte alone, so UTF-8 text passes through
    // unchanged.
    for (char& ch : Text)
        ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    return Text;
}

bool ContainsFolded(const std::string& Text, const std::string& Piece)
{
    // An empty piece is found nowhere, although find would report it at position 0.
    return !Piece.empty() && Upper(Text).find(Upper(Piece)) != std::string::npos;
}

// Whether a piece is looked for in decoded URLs too: when it holds more than letters, digits
// and - . _ ~ (which a URL never needs to escape).
bool LookedForDecoded(const std::string& Piece)
{
    // "/v1" holds a slash and is looked for decoded too; "api" is not, so it misses
    // "/%41PI/v1/%E6%96%B0". The cast to unsigned char is needed because isalnum is undefined for
    // negative values.
    return std::any_of(Piece.begin(), Piece.end(), [](char Ch) {
        return !std::isalnum(static_cast<unsigned char>(Ch)) && std::string("-._~").find(Ch) == std::string::npos;
    });
}

// A URL's text as the search finds it besides the raw bytes: percent-decoded.
bool UrlContainsFolded(const std::string& Url, const std::string& Piece)
{
    return ContainsFolded(Url, Piece) ||
           (LookedForDecoded(Piece) && ContainsFolded(PercentDecoded(Url, TTextEncoding::Utf8, false), Piece));
}

bool IsNumber(const std::string& Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char Ch) { return Ch >= '0' && Ch <= '9'; });
}

// No calendar check: it rejects the one impossible date that Row() hands out. Another bad date
// added there must be added here as well.
bool IsDay(const std::string& Date) { return Date.size() == 10 && Date != "2024-02-30"; }
bool IsTime(const std::string& Time) { return Time.size() == 8; }

// '*' for any text, letters without case, the whole text.
bool GlobMatches(const std::string& Glob, const std::string& Text)
{
    // A used-up pattern needs used-up text, which is what ties the match to the whole text.
    if (Glob.empty())
        return Text.empty();
    // Tries each length the star can cover, including none. For "*.html" on "/index.html",
    // skipping 6 characters leaves ".html" on both sides. If no length fits, the test for '*'
    // below turns the result to false.
    if (Glob[0] == '*')
        for (std::size_t skip = 0; skip <= Text.size(); ++skip)
            if (GlobMatches(Glob.substr(1), Text.substr(skip)))
                return true;
    return !Text.empty() && Glob[0] != '*' && Upper(Glob.substr(0, 1)) == Upper(Text.substr(0, 1)) &&
           GlobMatches(Glob.substr(1), Text.substr(1));
}

// Makes the random rows and the random questions. Both draw from one generator, so an added,
// removed or reordered draw changes everything after it for the same seed. The standard leaves the
// distributions' algorithms open, so another library may give other rows and questions.
class TQuestionMaker {
public:
    explicit TQuestionMaker(std::uint32_t Seed) : FRandom(Seed) {}

    template <typename T>
    const T& Pick(const std::vector<T>& Items)
    {
        // Items must not be empty, or size() - 1 wraps around. The result refers into Items, which
        // is often a temporary list, so callers copy it within the same statement.
        return Items[std::uniform_int_distribution<std::size_t>(0, Items.size() - 1)(FRandom)];
    }
    // Both ends are included.
    int Number(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }

    TRow Row()
    {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", Number(13, 15), Number(0, 59), Number(0, 59));
        return {Pick<std::string>({"2024-03-01", "2024-03-02", "2024-03-03", "2024-02-30"}),
                Number(0, 9) == 0 ? "-" : time,
                Pick<std::string>({"GET", "POST", "head"}),
                Pick<std::string>({"/index.html", "/api/v1/login", "/api/v2/items", "/Report.ASPX", "/img/a.png", "/",
                                   "/%41PI/v1/%E6%96%B0"}),
                Pick<std::string>({"10.0.0.1", "10.0.7.9", "10.1.2.3", "192.168.1.20", "2001:db8::5", "-", "9.0.0.1",
                                   "010.0.0.9", "::ffff:192.168.1.7", "1.10.0.1", "223.5.5.5", "224.0.0.1", "300.1.1.1"}),
                Pick<std::string>({"200", "301", "304", "404", "500", "503"}),
                Pick<std::string>({"Mozilla/5.0+(Windows)", "Googlebot/2.1", "curl/8.0", "-"}),
                Pick<std::string>({"-", "http://www.a.cn/", "http://b.cn/", "http://x.a%2Ecn/"}),
                Pick<std::string>({"-", "0", "15", "999", "1000", "1001", "5000", "99999"})};
    }

    TQuestion Question(int Depth)
    {
        // Of ten kinds, two negate, two join with AND, two join with OR and four are a single
        // term. Depth 0 forces a term, which ends the recursion.
        const int kind = Depth > 0 ? Number(0, 9) : 9;
        if (kind <= 1) {
            TQuestion inner = Question(Depth - 1);
            // Without the parentheses the sign would negate just the first of the joined terms.
            // Nested negations such as "NOT -status:200" can come out of this.
            const std::string text = inner.Compound ? "(" + inner.Text + ")" : inner.Text;
            return {(kind == 0 ? "-" : "NOT ") + text, [h = inner.Holds](const TRow& Row) { return !h(Row); }};
        }
        if (kind <= 5) {
            const bool any = kind >= 4;
            std::vector<TQuestion> parts;
            for (int i = Number(2, 3); i > 0; --i)
                parts.push_back(Question(Depth - 1));
            std::string text = any ? "(" : "";
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // An AND group inside an OR stays bare, as in "(a b OR c)", so the parser's rule
                // that AND binds tighter than OR is exercised. Inside another AND it gets
                // parentheses.
                const std::string part = parts[i].Compound && !any ? "(" + parts[i].Text + ")" : parts[i].Text;
                text += (i == 0 ? "" : any ? " OR " : Pick<std::string>({" ", " AND "})) + part;
            }
            text += any ? ")" : "";
            // The predicates are copied into the closure, because parts is gone by the time the
            // question is asked.
            std::vector<std::function<bool(const TRow&)>> holds;
            for (const TQuestion& part : parts)
                holds.push_back(part.Holds);
            return {text,
                    [holds, any](const TRow& Row) {
                        return any ? std::any_of(holds.begin(), holds.end(), [&](const auto& H) { return H(Row); })
                                   : std::all_of(holds.begin(), holds.end(), [&](const auto& H) { return H(Row); });
                    },
                    !any};
        }
        return Term();
    }

private:
    TQuestion Term()
    {
        switch (Number(0, 17)) {
        case 0: {
            const std::string status = Pick<std::string>({"200", "301", "404", "503"});
            return {"status:" + status, [status](const TRow& Row) { return Row.Status == status; }};
        }
        case 1: {
            const char digit = static_cast<char>('2' + Number(0, 3));
            // Statuses in the rows have three digits, so the first one decides: "4xx" takes 404
            // and leaves 503.
            return {std::string("status:") + digit + "xx", [digit](const TRow& Row) { return Row.Status[0] == digit; }};
        }
        case 2: {
            int low = Pick<int>({200, 300, 400, 404}), high = Pick<int>({304, 404, 500, 599});
            // The two picks are independent and may come out reversed: 404 and 304 become
            // 304..404. Both bounds are included.
            if (low > high)
                std::swap(low, high);
            return {"status:" + std::to_string(low) + ".." + std::to_string(high), [=](const TRow& Row) {
                        return std::stoi(Row.Status) >= low && std::stoi(Row.Status) <= high;
                    }};
        }
        case 3: {
            const std::string op = Pick<std::string>({">", ">=", "<", "<="});
            const long limit = Pick<long>({0, 15, 1000, 5000});
            return {"taken:" + op + std::to_string(limit), [=](const TRow& Row) {
                        // A "-" satisfies no comparison, not even "<". Under a negation such a row
                        // therefore does match. Checking first also keeps stol from throwing.
                        if (!IsNumber(Row.Taken))
                            return false;
                        const long value = std::stol(Row.Taken);
                        return op == ">" ? value > limit : op == ">=" ? value >= limit : op == "<" ? value < limit
                                                                                                    : value <= limit;
                    }};
        }
        case 4: {
            char from[8], to[8];
            const int hour = Number(13, 15), minute = Number(0, 58);
            std::snprintf(from, sizeof from, "%02d:%02d", hour, minute);
            // The end is drawn from the start's minute upward in the same hour, so the range is
            // never reversed.
            std::snprintf(to, sizeof to, "%02d:%02d", hour, Number(minute, 59));
            const std::string low = from, high = to;
            return {"time:" + low + ".." + high, [=](const TRow& Row) {
                        // A bound given to the minute covers that whole minute: 14:05..14:07 runs
                        // from 14:05:00 to 14:07:59. Comparing as text works because the times
                        // have fixed width and leading zeros.
                        return IsTime(Row.Time) && Row.Time >= low + ":00" && Row.Time <= high + ":59";
                    }};
        }
        case 5: {
            char at[8];
            std::snprintf(at, sizeof at, "%02d:%02d", Number(13, 15), Number(0, 59));
            const std::string minute = at;
            const bool after = Number(0, 1) == 1;
            return {std::string("time:") + (after ? ">" : "<") + minute, [=](const TRow& Row) {
                        // The named minute belongs to neither side: >14:05 starts at 14:06:00 and
                        // <14:05 ends at 14:04:59.
                        return IsTime(Row.Time) && (after ? Row.Time > minute + ":59" : Row.Time < minute + ":00");
                    }};
        }
        case 6: {
            const std::string day = Pick<std::string>({"2024-03-01", "2024-03-02", "2024-03-03"});
            return {"date:" + day, [=](const TRow& Row) { return IsDay(Row.Date) && Row.Date == day; }};
        }
        case 7: {
            const std::string from = "2024-03-01 " + std::to_string(Number(13, 15)) + ":30";
            const std::string to = "2024-03-02 " + std::to_string(Number(13, 15)) + ":00";
            std::string text = "when:\"" + from + "\"..\"" + to + "\"";
            if (Number(0, 1) == 1) {
                // This form differs from the range at its end. With an end of 14:00, before: stops
                // at 13:59:59, while the range runs through 14:00:59. The start is included in
                // both. Being two terms, it is marked compound.
                text = "after:\"" + from + "\" before:\"" + to + "\"";
                return {text,
                        [=](const TRow& Row) {
                            const std::string moment = Row.Date + " " + Row.Time;
                            return IsDay(Row.Date) && IsTime(Row.Time) && moment >= from + ":00" && moment < to + ":00";
                        },
                        true};
            }
            return {text, [=](const TRow& Row) {
                        const std::string moment = Row.Date + " " + Row.Time;
                        return IsDay(Row.Date) && IsTime(Row.Time) && moment >= from + ":00" && moment <= to + ":59";
                    }};
        }
        case 8: {
            // A /3 fixes the top three bits of the first part, 110 here, which gives 192 to 223.
            // The colon and dash are ruled out before stoi, which would throw on "-"; on a dotted
            // address it stops at the first dot.
            if (Number(0, 3) == 0) // a block wider than one first part: 192 to 223
                return {"ip:192.0.0.0/3", [](const TRow& Row) {
                            const std::string ip = CanonicalIpv4(Row.Ip);
                            return ip.find(':') == std::string::npos && ip != "-" && std::stoi(ip) >= 192 &&
                                   std::stoi(ip) <= 223;
                        }};
            const std::string prefix = Pick<std::string>({"10.0.", "10.", "192.168.1."});
            const std::string text = Number(0, 1) == 0 ? "ip:" + prefix
                                     : prefix == "10."  ? "ip:10.0.0.0/8"
                                     : prefix == "10.0." ? "ip:10.0.0.0/16"
                                                         : "ip:192.168.1.0/24";
            return {text, [=](const TRow& Row) { return CanonicalIpv4(Row.Ip).rfind(prefix, 0) == 0; }};
        }
        case 9:
            // Equality is enough because Row() has a single address in this block; a second one
            // would need a real prefix check.
            return {"ip:2001:db8::/32", [](const TRow& Row) { return Row.Ip == "2001:db8::5"; }};
        case 10: {
            const std::string piece = Pick<std::string>({"api", "API", "/v1", "html", "ReP", "/"});
            return {"uri:" + piece, [=](const TRow& Row) { return UrlContainsFolded(Row.Uri, piece); }};
        }
        case 11: {
            const std::string uri = Pick<std::string>({"/index.html", "/", "/Report.ASPX", "/report.aspx"});
            // The exact form keeps case, so "/report.aspx" does not match the row value
            // "/Report.ASPX".
            return {"uri:=" + uri, [=](const TRow& Row) { return Row.Uri == uri; }};
        }
        case 12: {
            const std::string glob = Pick<std::string>({"*.html", "/api/*", "*v2*", "*.ASPX", "/*i*"});
            return {"uri:" + glob, [=](const TRow& Row) { return GlobMatches(glob, Row.Uri); }};
        }
        case 13: {
            const std::string pattern = Pick<std::string>({"^/api/v[12]/", "s$", "(?i)report", "^/$"});
            // The pattern may match anywhere in the raw URL and minds case unless it says (?i).
            return {"uri:~" + pattern, [=](const TRow& Row) { return RE2::PartialMatch(Row.Uri, pattern); }};
        }
        case 14: {
            const std::string piece = Pick<std::string>({"bot", "MOZILLA", "curl"});
            return {"ua:" + piece, [=](const TRow& Row) { return Row.Agent != "-" && ContainsFolded(Row.Agent, piece); }};
        }
        case 15:
            return {"referer:a.cn", [](const TRow& Row) { return UrlContainsFolded(Row.Referer, "a.cn"); }};
        case 16:
            return {"method:post", [](const TRow& Row) { return Upper(Row.Method) == "POST"; }};
        default: {
            // Bare words: a status, a method, a date, free text, and quoted free text.
            const int word = Number(0, 4);
            const auto freeText = [](const std::string& Piece) {
                return [Piece](const TRow& Row) {
                    const std::string agent = Row.Agent == "-" ? "" : Row.Agent;
                    const auto decoded = [](const std::string& Url) {
                        return PercentDecoded(Url, TTextEncoding::Utf8, false);
                    };
                    // The fields are searched as one string, and the bars keep a piece from
                    // matching across the end of one field and the start of the next. Only the URL
                    // and the referer are decoded, not the agent.
                    return ContainsFolded("|" + Row.Uri + "||" + agent + "|||" + Row.Referer + "|", Piece) ||
                           (LookedForDecoded(Piece) &&
                            ContainsFolded("|" + decoded(Row.Uri) + "||" + agent + "|||" + decoded(Row.Referer) + "|", Piece));
                };
            };
            switch (word) {
            case 0: return {"404", [](const TRow& Row) { return Row.Status == "404"; }};
            case 1: return {"get", [](const TRow& Row) { return Upper(Row.Method) == "GET"; }};
            case 2: return {"2024-03-02", [](const TRow& Row) { return Row.Date == "2024-03-02"; }};
            case 3: return {"mozilla", freeText("mozilla")};
            default: return {"\"v1/\"", freeText("v1/")};
            }
        }
        }
    }

    std::mt19937 FRandom;
};

std::vector<std::int32_t> Walk(const TWebLog& Log, const std::string& Text, std::int32_t Threshold)
{
    // Each call uses a new engine, so nothing carries over from one expression or threshold to the
    // next.
    TFilterEngine engine;
    engine.SetParallelThreshold(Threshold);
    TFilterSettings settings;
    settings.SearchText = Text;
    TIntegerList indices;
    engine.Run(Log, settings, indices);
    return std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Count());
}

TEST(SearchDifferential, CompiledWalkAgreesWithAPlainEvaluator)
{
    TQuestionMaker maker(20240301);
    std::vector<TRow> rows;
    // The column order must match the order in which the loop below writes the fields of TRow.
    std::string log = "#Fields: date time cs-method cs-uri-stem c-ip sc-status cs(User-Agent) cs(Referer) time-taken\n";
    for (int i = 0; i < 400; ++i) {
        const TRow row = maker.Row();
        rows.push_back(row);
        log += row.Date + " " + row.Time + " " + row.Method + " " + row.Uri + " " + row.Ip + " " + row.Status + " " +
               row.Agent + " " + row.Referer + " " + row.Taken + "\n";
    }
    TWebLog store;
    ASSERT_TRUE(LoadBytes(store, log));
    // Results are compared by row number, so every line must be kept, including those with an
    // impossible date or a missing time. One dropped line would shift the rest.
    ASSERT_EQ(store.Count(), 400);

    int expressions = 0;
    for (int round = 0; round < 600; ++round) {
        const TQuestion question = maker.Question(maker.Number(1, 4));
        if (!HasColumnTerm(question.Text))
            continue; // bare words alone are the smart search, tested elsewhere
        ++expressions;
        SCOPED_TRACE(question.Text);
        // Built in ascending order, and vectors compare element by element, so the walk must
        // return the right rows in log order too.
        std::vector<std::int32_t> expected;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows.size()); ++i)
            if (question.Holds(rows[static_cast<std::size_t>(i)]))
                expected.push_back(i);
        // The same question runs with a threshold far above the 400 rows and with one far below,
        // and both must give the same list. The first mismatch ends the test, with the expression
        // in the trace.
        ASSERT_EQ(Walk(store, question.Text, 1 << 30), expected);
        ASSERT_EQ(Walk(store, question.Text, 1), expected);
    }
    // Guards against a test that passes by skipping: more than 500 of the 600 rounds must have
    // been compared.
    EXPECT_GT(expressions, 500);
}

} // namespace
