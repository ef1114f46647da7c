// SPDX-License-Identifier: MIT
#include "ExpressionMatcher.h"

#include "KeywordEncoding.h"
#include "KeywordFinder.h"
#include "KeywordTest.h"
#include "TextPattern.h"
#include "text/LogDateTime.h"
#include "text/LogNumber.h"
#include "text/Utf8Text.h"

#include <re2/re2.h>

#include <algorithm>
#include <cassert>
#include <optional>

struct TExpressionMatcher::TTerm {
    const TSearchTerm* Source = nullptr;
    bool Impossible = false;   // the value has no bytes in this encoding: no field holds it
    std::string Bytes;         // Exact: the value in this encoding
    std::unique_ptr<TKeywordFinder> Finder; // Contains
    std::unique_ptr<re2::RE2> Pattern;      // Pattern
    std::unique_ptr<TKeywordTest> Word;     // Word, Phrase
};

namespace {

// The value as typed in the bytes of Encoding; empty when it has none there.
std::optional<std::string> Encoded(const std::string& Text, TTextEncoding Encoding)
{
    TEncodedText encoded = KeywordInLogEncoding(Text, Encoding);
    if (encoded.Error != TEncodeError::eeNone)
        return std::nullopt;
    return std::move(encoded.Bytes);
}

template <typename TRange, typename TValue>
bool InRanges(const std::vector<TRange>& Ranges, TValue Value)
{
    for (const TRange& range : Ranges)
        if (Value >= range.Low && Value <= range.High)
            return true;
    return false;
}

} // namespace

TExpressionMatcher::TExpressionMatcher(const TSearchQuery& Query, TTextEncoding Encoding)
    : FQuery(Query), FEncoding(Encoding), FRoot(Query.Expression().Root),
      FShifted(static_cast<bool>(Query.Clock().OffsetAt))
{
    const TSearchExpression& expression = Query.Expression();
    FTerms.resize(expression.Terms.size());
    for (std::size_t i = 0; i < FTerms.size(); ++i) {
        const TSearchTerm& source = expression.Terms[i];
        TTerm& term = FTerms[i];
        term.Source = &source;
        switch (source.Kind) {
        case TTermKind::Word:
        case TTermKind::Phrase: {
            // As the smart search encodes the whole text: a text with no bytes in this
            // encoding stays as typed.
            const std::string bytes = Encoded(source.Text, Encoding).value_or(source.Text);
            const std::string keyword = source.Kind == TTermKind::Word ? MakeSearchKeyword(bytes, Encoding)
                                                                       : AsciiLettersInCapitals(bytes, Encoding);
            term.Word = std::make_unique<TKeywordTest>(
                TSmartSearch{Query.WordKind(static_cast<std::int32_t>(i)), keyword}, Encoding);
            break;
        }
        case TTermKind::Contains:
        case TTermKind::Exact: {
            const std::optional<std::string> bytes = Encoded(source.Text, Encoding);
            term.Impossible = !bytes;
            term.Bytes = bytes.value_or(std::string());
            if (source.Kind == TTermKind::Contains)
                term.Finder = std::make_unique<TKeywordFinder>(AsciiLettersInCapitals(term.Bytes, Encoding), Encoding);
            break;
        }
        case TTermKind::Pattern:
            if (!source.OnFile)
                term.Pattern = CompilePattern(source.Text);
            break;
        default:
            break;
        }
    }

    FNodes.reserve(expression.Nodes.size());
    for (const TSearchNode& node : expression.Nodes)
        FNodes.push_back({node.Op, node.Term, node.Children});
    for (TNode& node : FNodes)
        if (node.Op == TNodeOp::And || node.Op == TNodeOp::Or)
            std::stable_sort(node.Children.begin(), node.Children.end(),
                             [this](std::int32_t A, std::int32_t B) { return Cost(A) < Cost(B); });

    std::int32_t first = FRoot;
    while (FNodes[static_cast<std::size_t>(first)].Op != TNodeOp::Term)
        first = FNodes[static_cast<std::size_t>(first)].Children.front();
    const TTerm& term = FTerms[static_cast<std::size_t>(FNodes[static_cast<std::size_t>(first)].Term)];
    if (term.Word)
        FColumnReadFirst = term.Word->ColumnReadFirst();
    else if (term.Source->Kind == TTermKind::Moment)
        FColumnReadFirst = colDate;
    else if (!term.Source->OnFile)
        FColumnReadFirst = term.Source->Column;
}

TExpressionMatcher::~TExpressionMatcher() = default;

// A rough price of testing a node on one record: reading a number or a date costs little,
// searching a text more, a pattern most.
int TExpressionMatcher::Cost(std::int32_t Node) const
{
    const TNode& node = FNodes[static_cast<std::size_t>(Node)];
    if (node.Op != TNodeOp::Term) {
        int cost = 0;
        for (const std::int32_t child : node.Children)
            cost += Cost(child);
        return cost;
    }
    const TSearchTerm& term = *FTerms[static_cast<std::size_t>(node.Term)].Source;
    if (term.OnFile)
        return 0;
    switch (term.Kind) {
    case TTermKind::Word:
    case TTermKind::Phrase:
        return FQuery.WordKind(node.Term) == skKeyword ? 6 : 1;
    case TTermKind::Contains: return 3;
    case TTermKind::Pattern: return 8;
    case TTermKind::Exact:
    case TTermKind::Number:
    case TTermKind::Date:
    case TTermKind::Time: return 1;
    case TTermKind::Moment:
    case TTermKind::Address: return 2;
    }
    return 1;
}

bool TExpressionMatcher::Holds(std::int32_t Node, const TLogRecord& Record)
{
    const TNode& node = FNodes[static_cast<std::size_t>(Node)];
    switch (node.Op) {
    case TNodeOp::Term: {
        const std::int8_t verdict = FVerdicts[node.Term];
        return verdict == TestEachRecord ? TermHolds(FTerms[static_cast<std::size_t>(node.Term)], Record)
                                         : verdict == EveryRecordMatches;
    }
    case TNodeOp::Not:
        return !Holds(node.Children.front(), Record);
    case TNodeOp::And:
        for (const std::int32_t child : node.Children)
            if (!Holds(child, Record))
                return false;
        return true;
    case TNodeOp::Or:
        for (const std::int32_t child : node.Children)
            if (Holds(child, Record))
                return true;
        return false;
    }
    return false;
}

bool TExpressionMatcher::ShownMoment(const TLogRecord& Record, std::int64_t& Seconds) const
{
    const std::optional<std::int64_t> days = ParseLogDate(Record.Fields[colDate]);
    const std::optional<std::int32_t> time = days ? ParseLogTime(Record.Fields[colTime]) : std::nullopt;
    if (!time)
        return false;
    Seconds = *days * SecondsPerDay + *time;
    if (FShifted)
        Seconds += FQuery.Clock().OffsetAt(Seconds);
    return true;
}

bool TExpressionMatcher::TermHolds(TTerm& Term, const TLogRecord& Record)
{
    const TSearchTerm& source = *Term.Source;
    assert(!source.OnFile); // the file's verdict settles those
    switch (source.Kind) {
    case TTermKind::Word:
    case TTermKind::Phrase:
        return Term.Word->Matches(Record);
    case TTermKind::Number: {
        const std::optional<TLogNumber> number = ParseLogNumber(Record.Fields[source.Column]);
        return number && InRanges(source.Numbers, number->Value);
    }
    case TTermKind::Date: {
        if (!FShifted) {
            const std::optional<std::int64_t> days = ParseLogDate(Record.Fields[colDate]);
            return days && InRanges(source.Spans, *days);
        }
        std::int64_t seconds = 0;
        return ShownMoment(Record, seconds) && InRanges(source.Spans, FloorDiv(seconds, SecondsPerDay));
    }
    case TTermKind::Time: {
        if (!FShifted) {
            const std::optional<std::int32_t> time = ParseLogTime(Record.Fields[colTime]);
            return time && InRanges(source.Spans, *time);
        }
        std::int64_t seconds = 0;
        return ShownMoment(Record, seconds) &&
               InRanges(source.Spans, seconds - FloorDiv(seconds, SecondsPerDay) * SecondsPerDay);
    }
    case TTermKind::Moment: {
        std::int64_t seconds = 0;
        return ShownMoment(Record, seconds) && InRanges(source.Spans, seconds);
    }
    case TTermKind::Address: {
        const std::optional<TIpAddress> address = ParseIpAddress(Record.Fields[colClientIP]);
        return address && std::any_of(source.Addresses.begin(), source.Addresses.end(),
                                      [&](const TAddressBlock& Block) { return Block.Contains(*address); });
    }
    case TTermKind::Contains:
        return !Term.Impossible && Term.Finder->FoundIn(Record.Fields[source.Column]);
    case TTermKind::Exact:
        return !Term.Impossible && Record.Fields[source.Column] == Term.Bytes;
    case TTermKind::Pattern: {
        const std::string_view field = Record.Fields[source.Column];
        if (FEncoding == TTextEncoding::Utf8)
            return PatternFoundIn(*Term.Pattern, field);
        FUtf8.clear();
        AppendLogTextAsUtf8(field, FEncoding, FUtf8);
        return PatternFoundIn(*Term.Pattern, FUtf8);
    }
    }
    return false;
}
