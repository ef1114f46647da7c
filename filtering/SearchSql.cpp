// SPDX-License-Identifier: MIT
#include "SearchSql.h"

#include "DecodedUrl.h"
#include "SearchSyntax.h"
#include "SmartSearch.h"
#include "logstore/Crawlers.h"
#include "logstore/LogRecord.h"
#include "text/LogDateTime.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

// Builds the text of a ClickHouse WHERE condition from the filter settings. ClickHouseCondition
// gathers one part for each quick filter that is on and one for the search text, and joins them
// with AND. A text with a column term is parsed into a tree, which NodeCondition walks down to
// TermCondition; other text goes through the smart search. The helpers return finished pieces of
// SQL, and typed text passes through Literal before it enters them. "1" stands for a condition
// that holds for each record, "0" for one that holds for none.
constexpr std::array<std::string_view, FieldCount> TableColumns = {
    "date",       "time",    "method", "uri_stem", "uri_query", "client_ip", "sc_status",
    "user_agent", "cookie",  "host",   "referer",  "cs_bytes",  "sc_bytes",  "time_taken",
};

// Column indexes the array unchecked, so it must be from 0 to FieldCount - 1, and the names must
// stay in the order of the col constants. TermCondition tests for -1 before it calls this.
std::string_view TableColumn(int Column) { return TableColumns[static_cast<std::size_t>(Column)]; }

// A column as the search also reads it: a URL decoded (DecodedUrl.h), a + in the query a blank.
std::string DecodedColumn(int Column)
{
    // The name is returned bare when the column holds no URL, so the result can stand wherever a
    // column can.
    const std::string name(TableColumn(Column));
    if (Column == colUriQuery)
        return "decodeURLFormComponent(" + name + ")";
    return IsDecodedUrlColumn(Column) ? "decodeURLComponent(" + name + ")" : name;
}

// Declared ahead because ContainsCondition calls it before its definition.
std::string Literal(std::string_view Text);

// Text found in a column, or in what its URL decodes to (where the text can be found there
// only: SearchesDecodedText).
std::string ContainsCondition(int Column, const std::string& Text)
{
    const std::string needle = Literal(Text);
    const std::string raw = "positionCaseInsensitive(" + std::string(TableColumn(Column)) + ", " + needle + ") > 0";
    // The raw text is searched in either case, so a value typed in its encoded form is still
    // found; the decoded search is only an alternative to it.
    if (!IsDecodedUrlColumn(Column) || !SearchesDecodedText(Text))
        return raw;
    // The parentheses keep the OR together when the caller puts NOT in front or joins the result
    // with AND.
    return "(" + raw + " OR positionCaseInsensitive(" + DecodedColumn(Column) + ", " + needle + ") > 0)";
}

// A ClickHouse string literal: quote and backslash escaped, control bytes written out.
std::string Literal(std::string_view Text)
{
    // The text it's becomes 'it\'s', and the pattern \d becomes '\\d', which ClickHouse reads back
    // as \d. Without the doubled backslash a regular expression would lose its escapes, and an
    // unescaped quote would end the literal early.
    std::string literal = "'";
    for (const char ch : Text) {
        switch (ch) {
        case '\'': literal += "\\'"; break;
        case '\\': literal += "\\\\"; break;
        case '\n': literal += "\\n"; break;
        case '\r': literal += "\\r"; break;
        case '\t': literal += "\\t"; break;
        case '\0': literal += "\\0"; break;
        default: literal += ch;
        }
    }
    return literal + "'";
}

// Joining a and b with OR gives (a OR b), so the result can be negated or joined again. A single
// part comes back without parentheses and must therefore hold together by itself. Empty is the
// answer for no parts: "0" where one of several has to match, "1" where nothing is demanded.
std::string Join(const std::vector<std::string>& Parts, std::string_view Operator, std::string_view Empty)
{
    if (Parts.empty())
        return std::string(Empty);
    if (Parts.size() == 1)
        return Parts.front();
    std::string joined = "(";
    for (std::size_t i = 0; i < Parts.size(); ++i)
        joined += (i == 0 ? "" : std::string(" ") + std::string(Operator) + " ") + Parts[i];
    return joined + ")";
}

// The same rule as text/LogDateTime.h: a real day, and a time of the day.
std::string ValidDate(std::string_view Column)
{
    // The pattern fixes the shape and the round trip checks the day: 2023-02-30 has the right
    // shape, but no real day is written that way, so the converted date cannot give the same text
    // back.
    const std::string column(Column);
    return "match(" + column + ", '^[0-9]{4}-[0-9]{2}-[0-9]{2}$') AND toString(toDateOrZero(" + column +
           ")) = " + column;
}

// The fixed width of two digits per part is what lets SpansAsText compare times as text.
std::string ValidTime() { return "match(time, '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$')"; }

// The zero padding makes the order of the texts the order of the days. This holds for years 0 to
// 9999, to which the caller clamps: year 10000 would sort before 2000.
std::string DayText(std::int64_t Days)
{
    const TCivilDate date = CivilFromDays(Days);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.Year), date.Month, date.Day);
    return text;
}

// Expects seconds within one day: 45296 gives 12 hours, 754 % 60 = 34 minutes and 56 seconds, so
// 12:34:56.
std::string TimeText(std::int64_t Seconds)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(Seconds / 3600),
                  static_cast<int>(Seconds / 60 % 60), static_cast<int>(Seconds % 60));
    return text;
}

// Ranges of texts that sort as their values do, clamped to the values a field can hold.
std::string SpansAsText(std::string_view Column, const std::vector<TSpan>& Spans, std::int64_t Lowest,
                        std::int64_t Highest, std::string (*Text)(std::int64_t))
{
    std::vector<std::string> ranges;
    for (const TSpan& span : Spans) {
        // Clamping comes before Text is called, so Text formats only values whose texts have the
        // fixed width. A span wholly outside the limits ends with low above high and is dropped.
        const std::int64_t low = std::max(span.Low, Lowest);
        const std::int64_t high = std::min(span.High, Highest);
        if (low > high)
            continue;
        const std::string column(Column);
        // A bound that lies on the limit needs no comparison. The time span 0 to 3599 becomes time
        // <= '00:59:59', and the whole day becomes 1. Text that is no date or time can pass these
        // shortened forms, so TermCondition adds the validity check beside them.
        if (low == Lowest && high == Highest)
            ranges.push_back("1");
        else if (low == high)
            ranges.push_back(column + " = " + Literal(Text(low)));
        else if (low == Lowest)
            ranges.push_back(column + " <= " + Literal(Text(high)));
        else if (high == Highest)
            ranges.push_back(column + " >= " + Literal(Text(low)));
        else
            ranges.push_back(column + " BETWEEN " + Literal(Text(low)) + " AND " + Literal(Text(high)));
    }
    // No span left means that no value can match, hence "0".
    return Join(ranges, "OR", "0");
}

std::string Numbers(std::string_view Column, const std::vector<TNumberRange>& Ranges)
{
    // The conversion gives 0 for text that is no number, so the digits check in the result is
    // needed to keep such a field from matching a range that includes 0.
    const std::string value = "toUInt64OrZero(" + std::string(Column) + ")";
    constexpr std::uint64_t highest = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::string> ranges;
    for (const TNumberRange& range : Ranges) {
        // The largest 64-bit value serves as the open end: 500 up to it becomes >= 500, while 400
        // to 499 becomes BETWEEN 400 AND 499. The full range leaves just the digits check.
        if (range.Low == 0 && range.High == highest)
            ranges.push_back("1");
        else if (range.Low == range.High)
            ranges.push_back(value + " = " + std::to_string(range.Low));
        else if (range.Low == 0)
            ranges.push_back(value + " <= " + std::to_string(range.High));
        else if (range.High == highest)
            ranges.push_back(value + " >= " + std::to_string(range.Low));
        else
            ranges.push_back(value + " BETWEEN " + std::to_string(range.Low) + " AND " + std::to_string(range.High));
    }
    return "(match(" + std::string(Column) + ", '^[0-9]+$') AND " + Join(ranges, "OR", "0") + ")";
}

std::string Hex(const std::uint8_t* Bytes, std::size_t Count)
{
    std::string hex;
    char pair[4];
    for (std::size_t i = 0; i < Count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", Bytes[i]);
        hex += pair;
    }
    return hex;
}

// ParseIpAddress in SQL: an IPv4 address, also after "::ffff:", or else IPv6 text.
std::string AddressBlock(const TAddressBlock& Block)
{
    // One part of an IPv4 address, 0 to 255 in up to three digits, leading zeros allowed; 256 fits
    // none of the three alternatives.
    constexpr std::string_view part = "(25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])";
    // Such text is an IPv4 address in IPv6 dress, so the IPv6 branch below has to leave it out.
    const std::string mapped = "match(client_ip, '^::[fF]{4}:.*[.]')";
    if (!Block.Network.V6) {
        const std::string ipv4 = "^(::[fF]{4}:)?" + std::string(part) + "([.]" + std::string(part) + "){3}$";
        std::string condition = "match(client_ip, " + Literal(ipv4) + ")";
        if (Block.Bits == 0)
            return "(" + condition + ")";
        const auto network = static_cast<std::uint32_t>(Block.Network.High >> 32);
        const std::uint32_t mask = Block.Bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> Block.Bits);
        return "(" + condition + " AND bitAnd(IPv4StringToNum(replaceRegexpOne(client_ip, '^::[fF]{4}:', '')), " +
               std::to_string(mask) + ") = " + std::to_string(network) + ")";
    }
    const std::string number = "IPv6StringToNum(client_ip)";
    // A conversion that yields sixteen zero bytes counts only when the text itself is just zeros
    // and colons, such as ::, so other text that converts to zeros is not taken for that address.
    std::string condition = "(position(client_ip, ':') > 0 AND NOT " + mapped + " AND (" + number +
                            " != toFixedString(unhex('" + std::string(32, '0') + "'), 16) OR match(client_ip, '^[0:]+$'))";
    // The prefix is compared as whole bytes first and then as leftover bits. With 20 bits, two
    // bytes are compared as hex and the third under the mask 240; SQL counts bytes from 1, hence
    // whole + 1.
    const auto whole = static_cast<std::size_t>(Block.Bits / 8);
    const std::array<std::uint8_t, 16> bytes = Block.Network.Bytes();
    if (whole > 0)
        condition += " AND substring(" + number + ", 1, " + std::to_string(whole) + ") = unhex('" +
                     Hex(bytes.data(), whole) + "')";
    if (Block.Bits % 8 != 0) {
        const unsigned mask = 0xFF00u >> (Block.Bits % 8) & 0xFFu;
        condition += " AND bitAnd(reinterpretAsUInt8(substring(" + number + ", " + std::to_string(whole + 1) +
                     ", 1)), " + std::to_string(mask) + ") = " + std::to_string(bytes[whole]);
    }
    return condition + ")";
}

std::string SmartSearchCondition(const TSmartSearch& Search)
{
    const std::string keyword = Literal(Search.Keyword);
    switch (Search.Kind) {
    case skNone: return "1";
    case skStatus: return "sc_status = " + keyword;
    case skDate: return "date = " + keyword;
    case skTime: return "time = " + keyword;
    // The column is put in capitals but the keyword is not, so the keyword has to arrive in
    // capitals to match.
    case skMethod: return "upper(method) = " + keyword;
    case skIP: return "client_ip = " + keyword;
    case skKeyword: {
        // The bars mark where fields begin and end, so a keyword such as |curl finds a field that
        // starts with curl. The decoded form below must keep the same fields in the same order.
        const std::string raw = "positionCaseInsensitive(concat('|', uri_stem, '|', uri_query, '|', user_agent, '|', "
                                "cookie, '|', host, '|', referer, '|'), " + keyword + ") > 0";
        if (!SearchesDecodedText(Search.Keyword))
            return raw;
        return "(" + raw + " OR positionCaseInsensitive(concat('|', " + DecodedColumn(colUriStem) + ", '|', " +
               DecodedColumn(colUriQuery) + ", '|', user_agent, '|', cookie, '|', host, '|', " +
               DecodedColumn(colReferer) + ", '|'), " + keyword + ") > 0)";
    }
    }
    return "1";
}

std::array<bool, FieldCount> EveryColumn()
{
    std::array<bool, FieldCount> declared{};
    declared.fill(true);
    return declared;
}

std::string TermCondition(const TSearchTerm& Term)
{
    // Stays empty for words, phrases and moments, whose branches do not use it.
    const std::string column(Term.OnFile ? std::string_view("file") : Term.Column >= 0 ? TableColumn(Term.Column)
                                                                                      : std::string_view());
    constexpr std::int64_t firstDay = -719528; // 0000-01-01
    constexpr std::int64_t lastDay = 2932896;  // 9999-12-31
    switch (Term.Kind) {
    case TTermKind::Word:
        return SmartSearchCondition(ClassifySearch(Term.Text, TTextEncoding::Utf8, EveryColumn()));
    case TTermKind::Phrase:
        // Skips ClassifySearch, so a quoted 404 is searched as a keyword and not taken for a
        // status.
        return SmartSearchCondition({skKeyword, AsciiLettersInCapitals(Term.Text, TTextEncoding::Utf8)});
    case TTermKind::Number:
        return Numbers(column, Term.Numbers);
    case TTermKind::Date:
        return Join({ValidDate("date"), SpansAsText("date", Term.Spans, firstDay, lastDay, DayText)}, "AND", "1");
    case TTermKind::Time:
        return Join({ValidTime(), SpansAsText("time", Term.Spans, 0, SecondsPerDay - 1, TimeText)}, "AND", "1");
    case TTermKind::Moment:
        // Date and time joined by a blank sort as the moments do, and FormatLogTime has to write
        // that same layout. The upper limit is the last second of the last day.
        return Join({ValidDate("date"), ValidTime(),
                     SpansAsText("concat(date, ' ', time)", Term.Spans, firstDay * SecondsPerDay,
                                 lastDay * SecondsPerDay + SecondsPerDay - 1, FormatLogTime)},
                    "AND", "1");
    case TTermKind::Address: {
        std::vector<std::string> blocks;
        for (const TAddressBlock& block : Term.Addresses)
            blocks.push_back(AddressBlock(block));
        return Join(blocks, "OR", "0");
    }
    case TTermKind::Contains:
        if (Term.OnFile)
            return "positionCaseInsensitive(" + column + ", " + Literal(Term.Text) + ") > 0";
        return ContainsCondition(Term.Column, Term.Text);
    case TTermKind::Exact:
        return column + " = " + Literal(Term.Text);
    case TTermKind::Pattern:
        // match looks for the pattern anywhere in the field, so a pattern that must cover the
        // whole field has to carry its own anchors.
        return "match(" + column + ", " + Literal(Term.Text) + ")";
    }
    return "1";
}

// Node must be a valid index. The recursion goes as deep as the tree, which the parser bounds with
// MaxSearchNesting.
std::string NodeCondition(const TSearchExpression& Expression, std::int32_t Node)
{
    const TSearchNode& node = Expression.Nodes[static_cast<std::size_t>(Node)];
    switch (node.Op) {
    case TNodeOp::Term:
        return TermCondition(Expression.Terms[static_cast<std::size_t>(node.Term)]);
    case TNodeOp::Not:
        // Needs no parentheses of its own: And and Or nodes bring theirs, and a plain comparison
        // binds tighter than NOT.
        return "NOT " + NodeCondition(Expression, node.Children.front());
    case TNodeOp::And:
    case TNodeOp::Or: {
        std::vector<std::string> parts;
        for (const std::int32_t child : node.Children)
            parts.push_back(NodeCondition(Expression, child));
        return Join(parts, node.Op == TNodeOp::And ? "AND" : "OR", "1");
    }
    }
    return "1";
}

std::string CrawlerCondition()
{
    std::vector<std::string> names;
    for (const std::string& name : SpiderList())
        names.push_back("positionCaseInsensitive(user_agent, " + Literal(name) + ") > 0");
    // With no names the result is "0": showing only crawlers then selects nothing, and hiding them
    // hides nothing.
    return Join(names, "OR", "0");
}

} // namespace

std::string ClickHouseCondition(const TFilterSettings& Settings)
{
    std::vector<std::string> parts;
    if (Settings.HideImage)
        parts.push_back("kind != 2");
    if (Settings.OnlySpider)
        parts.push_back(CrawlerCondition());
    if (Settings.HideSpider)
        parts.push_back("NOT " + CrawlerCondition());
    if (HasColumnTerm(Settings.SearchText)) {
        const TSearchExpression expression = ParseSearchExpression(Settings.SearchText);
        parts.push_back(NodeCondition(expression, expression.Root));
    } else {
        const TSmartSearch search = ClassifySearch(Settings.SearchText, TTextEncoding::Utf8, EveryColumn());
        if (search.Kind != skNone)
            parts.push_back(SmartSearchCondition(search));
    }
    if (parts.empty())
        return "1";
    std::string condition;
    // The joined parts get no outer parentheses, so a caller that adds an OR or a NOT must enclose
    // the result.
    for (std::size_t i = 0; i < parts.size(); ++i)
        condition += (i == 0 ? "" : " AND ") + parts[i];
    return condition;
}
