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
#include <limits>

// Tests log records against a parsed search expression. The constructor turns each term into a
// TTest with its values converted beforehand, groups text searches by column, and copies the tree
// into flat arrays, uniting tests where it can. For a record, Holds walks those arrays: a term's
// verdict settles it, or TestHolds reads the fields, handing text kinds to TextHolds. Parsed
// values and group results are kept under the bits of FKnown and FKnownGroups, so tests of one
// field share the work. Those bits carry no record identity, so they must be cleared before
// another record is tested.
struct TExpressionMatcher::TTextTest {
    std::string Bytes;                      // Exact: the value in this encoding
    std::unique_ptr<TKeywordFinder> Finder; // Contains
    bool SearchesDecoded = false;           // Contains: SearchesDecodedText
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
    // Bytes is a member, not a local of its own, so without the move it would be copied into the
    // result.
    return std::move(encoded.Bytes);
}

// Ranges in order of their low ends, overlapping ones joined: a value below one is in none
// of those after it, so most values are told after a comparison or two (200 against -status:301
// -status:302 ...).
template <typename TRange>
void SortRanges(std::vector<TRange>& Ranges)
{
    std::sort(Ranges.begin(), Ranges.end(), [](const TRange& A, const TRange& B) { return A.Low < B.Low; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Ranges.size(); ++i) {
        if (kept > 0 && Ranges[i].Low <= Ranges[kept - 1].High)
            Ranges[kept - 1].High = std::max(Ranges[kept - 1].High, Ranges[i].High);
        else
            Ranges[kept++] = Ranges[i];
    }
    Ranges.resize(kept);
}

template <typename TRange, typename TValue>
bool InRanges(const std::vector<TRange>& Ranges, TValue Value)
{
    for (const TRange& range : Ranges) {
        if (Value < range.Low)
            return false;
        if (Value <= range.High)
            return true;
    }
    return false;
}

// The columns a term reads of a record.
std::vector<int> ColumnsOf(const TSearchTerm& Term, TSearchKind WordKind)
{
    switch (Term.Kind) {
    case TTermKind::Word:
    case TTermKind::Phrase:
        switch (WordKind) {
        case skNone: return {};
        case skStatus: return {colStatus};
        case skDate: return {colDate};
        case skTime: return {colTime};
        case skMethod: return {colMethod};
        case skIP: return {colClientIP};
        case skKeyword: return {colUriStem, colUriQuery, colUserAgent, colCookie, colHost, colReferer};
        }
        // Reached only when WordKind is none of the kinds listed above.
        return {};
    case TTermKind::Moment:
        return {colDate, colTime};
    default:
        // A term on the file reads no column of the record.
        return Term.OnFile ? std::vector<int>{} : std::vector<int>{Term.Column};
    }
}

// The leading digits of the first parts of IPv4 blocks of at least eight bits; every digit
// when a block may hold an address that begins otherwise.
// The first part of an IPv4 address written plainly ("66.249.1.2": 66), or -1 for any other
// text: an IPv6 address, a mapped one, a part with a leading zero, no address at all.
int PlainFirstPart(std::string_view Field)
{
    int part = 0;
    for (std::size_t i = 0; i < Field.size() && i < 4; ++i) {
        const char c = Field[i];
        if (c == '.')
            return i > 0 && part <= 255 && Field[0] != '0' ? part : -1;
        if (c < '0' || c > '9')
            return -1;
        part = part * 10 + (c - '0');
    }
    return -1;
}

// The instants whose wall clock in Clock lies in Spans of Unit seconds (days, seconds).
std::vector<TSpan> InstantsShowing(const std::vector<TSpan>& Spans, const TSearchClock& Clock, std::int64_t Unit)
{
    // The extreme values stand for an open end and are passed through unchanged: multiplying them
    // by Unit, or adding one to the highest, would overflow.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    std::vector<TSpan> instants;
    // High is inclusive, so the upper bound is the instant before the next unit begins. In a zone
    // fixed at +08:00, day 1 runs from 86400 - 28800 = 57600 to 172800 - 28800 - 1 = 143999.
    for (const TSpan& span : Spans)
        instants.push_back({span.Low == lowest ? lowest : FirstInstantShowing(Clock, span.Low * Unit),
                            span.High == highest ? highest : FirstInstantShowing(Clock, (span.High + 1) * Unit) - 1});
    return instants;
}

} // namespace

// Collects what a plainly written IPv4 address in one of Blocks may begin with: Parts has a bit
// for each possible first part, Digits a bit for each possible first digit. TestHolds uses both to
// reject a field before parsing it, so a bit missing here would lose matches, while one too many
// only costs a parse.
TExpressionMatcher::TAddressFirsts TExpressionMatcher::FirstsOf(const std::vector<TAddressBlock>& Blocks)
{
    TAddressFirsts firsts;
    for (const TAddressBlock& block : Blocks) {
        if (block.Network.V6) { // IPv6 blocks hold IPv6 addresses only
            // The text of an IPv6 address may start with any digit, so the digit check must let
            // all of them through. Parts stays as it is, since it is asked only about plain IPv4
            // text.
            firsts.Digits = 0xFFFF;
            continue;
        }
        const auto first = static_cast<std::size_t>(block.Network.High >> 56);
        const std::size_t spread = block.Bits >= 8 ? 0 : (std::size_t{1} << (8 - block.Bits)) - 1;
        for (std::size_t part = first; part <= first + spread; ++part) {
            firsts.Parts.set(part);
            firsts.Digits = static_cast<std::uint16_t>(firsts.Digits | 1u << (std::to_string(part)[0] - '0'));
        }
    }
    return firsts;
}

TExpressionMatcher::TExpressionMatcher(const TSearchQuery& Query, TTextEncoding Encoding)
    : FQuery(Query), FEncoding(Encoding), FShifted(Query.Clock().Shifted()), FOffsets(Query.Clock())
{
    const TSearchExpression& expression = Query.Expression();
    for (std::size_t i = 0; i < expression.Terms.size(); ++i) {
        const TSearchTerm& source = expression.Terms[i];
        const auto index = static_cast<std::int32_t>(i);
        TTest test{};
        test.Kind = source.Kind;
        test.Column = static_cast<std::int8_t>(source.Column);
        test.Term = static_cast<std::uint32_t>(i);
        test.Group = -1;
        std::unique_ptr<TTextTest> text;
        switch (source.Kind) {
        case TTermKind::Word:
        case TTermKind::Phrase: {
            // As the smart search encodes the whole text: a text with no bytes in this
            // encoding stays as typed.
            const std::string bytes = Encoded(source.Text, Encoding).value_or(source.Text);
            const std::string keyword = source.Kind == TTermKind::Word ? MakeSearchKeyword(bytes, Encoding)
                                                                       : AsciiLettersInCapitals(bytes, Encoding);
            text = std::make_unique<TTextTest>();
            text->Word = std::make_unique<TKeywordTest>(TSmartSearch{Query.WordKind(index), keyword}, Encoding);
            break;
        }
        case TTermKind::Contains:
        case TTermKind::Exact: {
            const std::optional<std::string> bytes = Encoded(source.Text, Encoding);
            test.Impossible = !bytes;
            text = std::make_unique<TTextTest>();
            text->Bytes = bytes.value_or(std::string());
            if (source.Kind == TTermKind::Contains) {
                text->Finder = std::make_unique<TKeywordFinder>(AsciiLettersInCapitals(text->Bytes, Encoding), Encoding);
                text->SearchesDecoded = SearchesDecodedText(text->Bytes);
            }
            break;
        }
        case TTermKind::Pattern:
            text = std::make_unique<TTextTest>();
            if (!source.OnFile)
                text->Pattern = CompilePattern(source.Text);
            break;
        case TTermKind::Number:
            test.List = static_cast<std::uint32_t>(FNumberLists.size());
            FNumberLists.push_back(source.Numbers);
            break;
        case TTermKind::Date:
        case TTermKind::Time:
        case TTermKind::Moment:
            test.List = static_cast<std::uint32_t>(FSpanLists.size());
            // Typed days and moments of a shown zone become UTC bounds here, once: the walk
            // then compares each record's instant as the log wrote it.
            if (FShifted && source.Kind != TTermKind::Time)
                FSpanLists.push_back(InstantsShowing(source.Spans, Query.Clock(),
                                                     source.Kind == TTermKind::Date ? SecondsPerDay : 1));
            else
                FSpanLists.push_back(source.Spans);
            break;
        case TTermKind::Address:
            test.List = static_cast<std::uint32_t>(FAddressLists.size());
            FAddressLists.push_back(source.Addresses);
            break;
        }
        FTests.push_back(test);
        FTexts.push_back(std::move(text));
        for (const int column : ColumnsOf(source, Query.WordKind(index)))
            if (std::find(FColumnsRead.begin(), FColumnsRead.end(), column) == FColumnsRead.end())
                FColumnsRead.push_back(column);
    }
    std::sort(FColumnsRead.begin(), FColumnsRead.end());
    if (Encoding == TTextEncoding::Utf8)
        GroupNeedles();
    FRoot = AddNode(expression, expression.Root, false);
    MarkSharedValues(FRoot);
    for (const std::vector<TAddressBlock>& blocks : FAddressLists)
        FAddressFirsts.push_back(FirstsOf(blocks));
    for (std::vector<TNumberRange>& ranges : FNumberLists)
        SortRanges(ranges);
    for (std::vector<TSpan>& spans : FSpanLists)
        SortRanges(spans);
    for (TTest& test : FTests) {
        if (test.Kind == TTermKind::Number && FNumberLists[test.List].size() == 1) {
            test.OneRange = true;
            test.Range.Number = FNumberLists[test.List].front();
        } else if ((test.Kind == TTermKind::Date || test.Kind == TTermKind::Time || test.Kind == TTermKind::Moment) &&
                   FSpanLists[test.List].size() == 1) {
            test.OneRange = true;
            test.Range.Span = FSpanLists[test.List].front();
        }
    }
    // Records without a file of their own are tested by every term; a term on the file then
    // has no file to hold.
    std::vector<std::int8_t> verdicts;
    for (const TSearchTerm& term : expression.Terms)
        verdicts.push_back(term.OnFile ? NoRecordMatches : TestEachRecord);
    MakeProgram(Query.FileCount() > 0 ? Query.Verdicts(0) : verdicts);
}

// Defined here, where TTextTest is a complete type, as the unique_ptr members need in order to
// delete it.
TExpressionMatcher::~TExpressionMatcher() = default;

void TExpressionMatcher::GroupNeedles()
{
    for (int column = 0; column < FieldCount; ++column) {
        std::vector<TTest*> tests;
        std::vector<std::string> needles;
        for (TTest& test : FTests) {
            const TSearchTerm& source = FQuery.Expression().Terms[test.Term];
            if (test.Kind == TTermKind::Contains && !source.OnFile && test.Column == column && !test.Impossible &&
                needles.size() < TNeedleGroup::MaxNeedles) {
                tests.push_back(&test);
                needles.push_back(FTexts[test.Term]->Finder->Keyword());
            }
        }
        if (tests.size() < 2)
            continue; // one needle is found faster by its own finder
        for (std::size_t i = 0; i < tests.size(); ++i) {
            tests[i]->Group = static_cast<std::int32_t>(FGroups.size());
            tests[i]->GroupBits = std::uint64_t{1} << i;
        }
        const bool decoded = IsDecodedUrlColumn(column) &&
                             std::any_of(needles.begin(), needles.end(),
                                         [](const std::string& Needle) { return SearchesDecodedText(Needle); });
        FGroups.push_back({TNeedleGroup(needles, FQuery.Sample(column)), column, decoded});
    }
    FGroupFound.resize(FGroups.size());
}

// Copies a node of the parsed tree: negations folded into flags, children tried cheapest
// first and laid out in one array, tests that can be one merged.
std::int32_t TExpressionMatcher::AddNode(const TSearchExpression& Expression, std::int32_t Node, bool Negated)
{
    const TSearchNode& node = Expression.Nodes[static_cast<std::size_t>(Node)];
    // A Not leaves no node of its own; it flips the flag handed to its child, so a double negation
    // cancels out and NOT (a OR b) becomes an Or node with Negated set.
    if (node.Op == TNodeOp::Not)
        return AddNode(Expression, node.Children.front(), !Negated);
    if (node.Op == TNodeOp::Term) {
        // At this stage a test has the same index as its term, so one number serves as both Test
        // and Verdict. Only merged tests have the two differ.
        FNodes.push_back({TNodeOp::Term, Negated, node.Term, node.Term, 0, 0});
        return static_cast<std::int32_t>(FNodes.size() - 1);
    }
    // Cheapest first, in the order written among equals.
    std::vector<std::pair<int, std::size_t>> order;
    for (std::size_t i = 0; i < node.Children.size(); ++i)
        order.emplace_back(Cost(Expression, node.Children[i]), i);
    // The pairs compare by cost and then by position, which keeps equals in written order although
    // std::sort is not stable.
    std::sort(order.begin(), order.end());
    std::vector<std::int32_t> children;
    for (const auto& [cost, i] : order)
        children.push_back(node.Children[i]);
    std::vector<std::int32_t> added;
    // Turns indexes into Expression.Nodes into indexes into FNodes; the two must not be mixed from
    // here on.
    for (const std::int32_t child : children)
        added.push_back(AddNode(Expression, child, false));
    // NOT a AND NOT b is NOT (a OR b), and a OR b is one test of the union.
    added = MergeTests(std::move(added), node.Op == TNodeOp::And);
    // Taken after the children were added, since their own child lists go into FChildren too.
    // Taken earlier, First would point at a grandchild's entry.
    const auto first = static_cast<std::int32_t>(FChildren.size());
    FChildren.insert(FChildren.end(), added.begin(), added.end());
    FNodes.push_back({node.Op, Negated, -1, -1, first, static_cast<std::int32_t>(added.size())});
    return static_cast<std::int32_t>(FNodes.size() - 1);
}

// Among Nodes, the tests negated as Negated says that read the same column the same way
// become one test of the union of their values. They read one column, so every file gives
// them all one verdict: the first one's stands for the merged test.
std::vector<std::int32_t> TExpressionMatcher::MergeTests(std::vector<std::int32_t> Nodes, bool Negated)
{
    const auto mergeable = [&](std::int32_t Node) {
        const TNode& node = FNodes[static_cast<std::size_t>(Node)];
        if (node.Op != TNodeOp::Term || node.Negated != Negated)
            return false;
        const TTest& test = FTests[static_cast<std::size_t>(node.Test)];
        // Terms on the file are settled by their own verdicts and have no values of a record to
        // unite.
        if (FQuery.Expression().Terms[test.Term].OnFile)
            return false;
        switch (test.Kind) {
        case TTermKind::Number:
        case TTermKind::Date:
        case TTermKind::Time:
        case TTermKind::Moment:
        case TTermKind::Address: return true;
        // Without a group there is no mask to combine, so such tests stay separate.
        case TTermKind::Contains: return test.Group >= 0;
        default: return false;
        }
    };
    std::vector<std::int32_t> kept;
    std::vector<bool> merged(Nodes.size(), false);
    for (std::size_t i = 0; i < Nodes.size(); ++i) {
        if (merged[i])
            continue;
        kept.push_back(Nodes[i]);
        if (!mergeable(Nodes[i]))
            continue;
        // A copy, not a reference: first.Term is still read after FTests.push_back, which may move
        // the array.
        const TTest first = FTests[static_cast<std::size_t>(FNodes[static_cast<std::size_t>(Nodes[i])].Test)];
        TTest test = first;
        std::size_t members = 1;
        for (std::size_t j = i + 1; j < Nodes.size(); ++j) {
            if (merged[j] || !mergeable(Nodes[j]))
                continue;
            const TTest& other = FTests[static_cast<std::size_t>(FNodes[static_cast<std::size_t>(Nodes[j])].Test)];
            // For Contains the group must agree as well, because the bits of two groups mean
            // different needles.
            if (other.Kind != first.Kind || other.Column != first.Column || other.Group != first.Group)
                continue;
            // True only for the first partner found, so the union gets one new list, begun with
            // the first test's values, and the lists of the terms stay unchanged. Ranges 200, 404
            // and 500 on one column end as one new list of three, and members as 3.
            if (members++ == 1 && first.Kind != TTermKind::Contains) { // a list of its own for the union
                test.List = static_cast<std::uint32_t>(first.Kind == TTermKind::Number    ? FNumberLists.size()
                                                       : first.Kind == TTermKind::Address ? FAddressLists.size()
                                                                                          : FSpanLists.size());
                if (first.Kind == TTermKind::Number)
                    FNumberLists.push_back(FNumberLists[first.List]);
                else if (first.Kind == TTermKind::Address)
                    FAddressLists.push_back(FAddressLists[first.List]);
                else
                    FSpanLists.push_back(FSpanLists[first.List]);
            }
            const auto append = [&](auto& Lists) {
                Lists[test.List].insert(Lists[test.List].end(), Lists[other.List].begin(), Lists[other.List].end());
            };
            if (first.Kind == TTermKind::Contains)
                test.GroupBits |= other.GroupBits;
            else if (first.Kind == TTermKind::Number)
                append(FNumberLists);
            else if (first.Kind == TTermKind::Address)
                append(FAddressLists);
            else
                append(FSpanLists);
            // Keeps the outer loop from taking this node again, now that the union covers it.
            merged[j] = true;
        }
        if (members == 1)
            continue;
        FTests.push_back(test);
        FNodes.push_back({TNodeOp::Term, Negated, static_cast<std::int32_t>(FTests.size() - 1),
                          static_cast<std::int32_t>(first.Term), 0, 0});
        // The merged node takes the place of its first member, which keeps the cheapest-first
        // order. The member nodes remain in FNodes, but no child list names them.
        kept.back() = static_cast<std::int32_t>(FNodes.size() - 1);
    }
    return kept;
}

// Marks the tests below Root that read a number of one column, or look up one needle group,
// as another test does: only their values are kept for the record.
void TExpressionMatcher::MarkSharedValues(std::int32_t Root)
{
    std::vector<TTest*> tests;
    const auto collect = [&](const auto& Self, std::int32_t Node) -> void {
        const TNode& node = FNodes[static_cast<std::size_t>(Node)];
        if (node.Op == TNodeOp::Term)
            tests.push_back(&FTests[static_cast<std::size_t>(node.Test)]);
        for (std::int32_t i = 0; i < node.Count; ++i)
            Self(Self, FChildren[static_cast<std::size_t>(node.First + i)]);
    };
    collect(collect, Root);
    const auto valueOf = [](const TTest& Test) {
        if (Test.Kind == TTermKind::Number)
            return static_cast<int>(Test.Column);
        return Test.Kind == TTermKind::Contains && Test.Group >= 0 ? FieldCount + Test.Group : -1;
    };
    std::vector<int> readers(FieldCount + FGroups.size(), 0);
    for (const TTest* test : tests)
        if (const int value = valueOf(*test); value >= 0)
            ++readers[static_cast<std::size_t>(value)];
    for (TTest* test : tests)
        if (const int value = valueOf(*test); value >= 0)
            test->Shared = readers[static_cast<std::size_t>(value)] > 1;
}

// A rough price of testing a node on one record: reading a number or a date costs little,
// searching a text more, a pattern most.
int TExpressionMatcher::Cost(const TSearchExpression& Expression, std::int32_t Node) const
{
    const TSearchNode& node = Expression.Nodes[static_cast<std::size_t>(Node)];
    if (node.Op != TNodeOp::Term) {
        int cost = 0;
        // The sum is the price when no child decides early. An Or of Contains and Exact costs 3 +
        // 1 = 4, so a Moment at 2 is tried before it.
        for (const std::int32_t child : node.Children)
            cost += Cost(Expression, child);
        return cost;
    }
    const TSearchTerm& term = Expression.Terms[static_cast<std::size_t>(node.Term)];
    // Its verdict answers without a field being read, so it goes first.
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

void TExpressionMatcher::SetFile(std::size_t File)
{
    const std::span<const std::int8_t> verdicts = FQuery.Verdicts(File);
    if (!FVerdicts.empty() && std::equal(verdicts.begin(), verdicts.end(), FVerdicts.begin(), FVerdicts.end()))
        return; // most files settle the same terms, or none
    MakeProgram(verdicts);
}

void TExpressionMatcher::MakeProgram(std::span<const std::int8_t> Verdicts)
{
    FVerdicts.assign(Verdicts.begin(), Verdicts.end());
    FSteps.clear();
    FEntry = Emit(FRoot, Accepted, Rejected);
}

// The children of an And go on to the next child while they hold, those of an Or while they
// do not; the last child's outcome is the node's. Steps are added last child first, so that
// each knows the step it goes on to.
std::int32_t TExpressionMatcher::Emit(std::int32_t Node, std::int32_t IfTrue, std::int32_t IfFalse)
{
    if (IfTrue == IfFalse)
        return IfTrue; // whatever the node's outcome: a test has no effect but its outcome
    const TNode& node = FNodes[static_cast<std::size_t>(Node)];
    if (node.Negated)
        std::swap(IfTrue, IfFalse);
    if (node.Op == TNodeOp::Term) {
        const TTest& test = FTests[static_cast<std::size_t>(node.Test)];
        const std::int8_t verdict = test.Impossible ? NoRecordMatches : FVerdicts[static_cast<std::size_t>(node.Verdict)];
        if (verdict != TestEachRecord)
            return verdict == EveryRecordMatches ? IfTrue : IfFalse;
        FSteps.push_back({RunOf(test, FShifted), &test, {IfFalse, IfTrue}});
        return static_cast<std::int32_t>(FSteps.size() - 1);
    }
    const bool all = node.Op == TNodeOp::And;
    std::int32_t next = all ? IfTrue : IfFalse;
    for (std::int32_t i = node.Count - 1; i >= 0; --i) {
        const std::int32_t child = FChildren[static_cast<std::size_t>(node.First + i)];
        next = all ? Emit(child, next, IfFalse) : Emit(child, IfTrue, next);
    }
    return next;
}

TExpressionMatcher::TRun TExpressionMatcher::RunOf(const TTest& Test, bool Shifted)
{
    switch (Test.Kind) {
    case TTermKind::Number: return &NumberHolds;
    case TTermKind::Date: return Shifted ? &MomentHolds : &DateHolds; // shifted: instants of the typed days
    case TTermKind::Time: return Shifted ? &ShownTimeHolds : &TimeHolds;
    case TTermKind::Moment: return &MomentHolds;
    case TTermKind::Address: return &AddressHolds;
    case TTermKind::Contains: return Test.Group >= 0 ? &GroupHolds : &ContainsHolds;
    case TTermKind::Exact: return &ExactHolds;
    case TTermKind::Pattern: return &PatternHolds;
    case TTermKind::Word:
    case TTermKind::Phrase: return &WordHolds;
    }
    return &WordHolds;
}

std::uint64_t TExpressionMatcher::GroupFound(const TTest& Test, const TLogRecord& Record)
{
    const auto read = [&](const TGroup& Group) {
        const std::string_view field = Record.Fields[Group.Column];
        const std::uint64_t found = Group.Needles.Found(field);
        return Group.SearchesDecoded ? found | FoundDecoded(Group, field) : found;
    };
    const auto index = static_cast<std::size_t>(Test.Group);
    if (!Test.Shared)
        return read(FGroups[index]);
    const std::uint32_t bit = 1u << index;
    if ((FKnownGroups & bit) == 0) {
        FGroupFound[index] = read(FGroups[index]);
        FKnownGroups |= bit;
    }
    return FGroupFound[index];
}

// Out of line: GroupFound runs for every record, and few fields need decoding.
__attribute__((noinline)) std::uint64_t TExpressionMatcher::FoundDecoded(const TGroup& Group, std::string_view Field)
{
    if (!TDecodedUrl::MayDecode(Field, Group.Column, true))
        return 0;
    const std::optional<std::string_view> decoded = FDecoded.Of(Field, Group.Column, FEncoding);
    return decoded ? Group.Needles.Found(*decoded) : 0;
}

std::optional<std::uint64_t> TExpressionMatcher::NumberOf(const TTest& Test, const TLogRecord& Record)
{
    const auto read = [&] {
        const std::optional<TLogNumber> number = ParseLogNumber(Record.Fields[Test.Column]);
        return number ? std::optional<std::uint64_t>(number->Value) : std::nullopt;
    };
    if (!Test.Shared)
        return read();
    const std::uint32_t bit = 1u << Test.Column;
    std::optional<std::uint64_t>& number = FNumbers[static_cast<std::size_t>(Test.Column)];
    if ((FKnown & bit) == 0) {
        number = read();
        FKnown |= bit;
    }
    return number;
}

const std::optional<TIpAddress>& TExpressionMatcher::AddressOf(const TLogRecord& Record)
{
    if ((FKnown & vbAddress) == 0) {
        FAddress = ParseIpAddress(Record.Fields[colClientIP]);
        FKnown |= vbAddress;
    }
    return FAddress;
}

// Joins date and time into seconds: day 1 at 01:00:00 is 86400 + 3600 = 90000. When either does
// not parse the result is false and Seconds is left untouched; the time is not even read after a
// bad date.
bool TExpressionMatcher::Moment(const TLogRecord& Record, std::int64_t& Seconds)
{
    const std::optional<std::int64_t>& days = DaysOf(Record);
    if (!days)
        return false;
    const std::optional<std::int32_t>& time = TimeOf(Record);
    if (!time)
        return false;
    Seconds = *days * SecondsPerDay + *time;
    return true;
}

bool TExpressionMatcher::InSpans(const TTest& Test, std::int64_t Value) const
{
    return Test.OneRange ? Value >= Test.Range.Span.Low && Value <= Test.Range.Span.High
                         : InRanges(FSpanLists[Test.List], Value);
}

bool TExpressionMatcher::NumberHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    const std::optional<std::uint64_t> number = Matcher.NumberOf(Test, Record);
    if (!number)
        return false;
    return Test.OneRange ? *number >= Test.Range.Number.Low && *number <= Test.Range.Number.High
                         : InRanges(Matcher.FNumberLists[Test.List], *number);
}

bool TExpressionMatcher::DateHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    const std::optional<std::int64_t>& days = Matcher.DaysOf(Record);
    return days && Matcher.InSpans(Test, *days);
}

bool TExpressionMatcher::TimeHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    const std::optional<std::int32_t>& time = Matcher.TimeOf(Record);
    return time && Matcher.InSpans(Test, *time);
}

// The time of day in the shown zone, which the record's date moves across midnight.
bool TExpressionMatcher::ShownTimeHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    std::int64_t seconds = 0;
    if (!Matcher.Moment(Record, seconds))
        return false;
    seconds = Matcher.FOffsets.Shown(seconds);
    return Matcher.InSpans(Test, seconds - FloorDiv(seconds, SecondsPerDay) * SecondsPerDay);
}

bool TExpressionMatcher::MomentHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    std::int64_t seconds = 0;
    return Matcher.Moment(Record, seconds) && Matcher.InSpans(Test, seconds);
}

bool TExpressionMatcher::AddressHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    // Most addresses of a log are ruled out unread, against a few networks: by their first
    // digit (no leading zero: a part with one is read whole below), then, written plainly as
    // IPv4, by their whole first part.
    const std::string_view field = Record.Fields[colClientIP];
    const TAddressFirsts& firsts = Matcher.FAddressFirsts[Test.List];
    if (!field.empty() && field[0] >= '1' && field[0] <= '9' && (firsts.Digits >> (field[0] - '0') & 1) == 0)
        return false;
    if (const int first = PlainFirstPart(field); first >= 0 && !firsts.Parts[static_cast<std::size_t>(first)])
        return false;
    const std::optional<TIpAddress>& address = Matcher.AddressOf(Record);
    if (!address)
        return false;
    const std::vector<TAddressBlock>& blocks = Matcher.FAddressLists[Test.List];
    return std::any_of(blocks.begin(), blocks.end(), [&](const TAddressBlock& Block) { return Block.Contains(*address); });
}

bool TExpressionMatcher::GroupHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    return (Matcher.GroupFound(Test, Record) & Test.GroupBits) != 0;
}

bool TExpressionMatcher::ContainsHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    const TTextTest& text = *Matcher.FTexts[Test.Term];
    const std::string_view field = Record.Fields[Test.Column];
    if (text.Finder->FoundIn(field))
        return true;
    if (!text.SearchesDecoded || !IsDecodedUrlColumn(Test.Column) || !TDecodedUrl::MayDecode(field, Test.Column, true))
        return false;
    const std::optional<std::string_view> decoded = Matcher.FDecoded.Of(field, Test.Column, Matcher.FEncoding);
    return decoded && text.Finder->FoundIn(*decoded);
}

bool TExpressionMatcher::ExactHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    return Record.Fields[Test.Column] == Matcher.FTexts[Test.Term]->Bytes;
}

bool TExpressionMatcher::PatternHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    const TTextTest& text = *Matcher.FTexts[Test.Term];
    assert(text.Pattern); // a file's verdict settles the terms on the file
    const std::string_view field = Record.Fields[Test.Column];
    if (Matcher.FEncoding == TTextEncoding::Utf8)
        return PatternFoundIn(*text.Pattern, field);
    Matcher.FUtf8.clear();
    AppendLogTextAsUtf8(field, Matcher.FEncoding, Matcher.FUtf8);
    return PatternFoundIn(*text.Pattern, Matcher.FUtf8);
}

bool TExpressionMatcher::WordHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record)
{
    return Matcher.FTexts[Test.Term]->Word->Matches(Record);
}
