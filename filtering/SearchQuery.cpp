// SPDX-License-Identifier: MIT
#include "SearchQuery.h"

#include "KeywordFinder.h"
#include "TextPattern.h"

#include <re2/re2.h>

#include <algorithm>

namespace {

// The columns a term reads from a record.
std::vector<int> ColumnsRead(const TSearchTerm& Term)
{
    // Tested before the column, because a moment has no single column and would otherwise seem to
    // read nothing.
    if (Term.Kind == TTermKind::Moment)
        return {colDate, colTime};
    // With no columns, such a term raises no warning about a missing column, and no file is ruled
    // out for it on that ground.
    if (Term.OnFile || Term.Column < 0)
        return {};
    return {Term.Column};
}

// In a shown zone a date or a time searched as a word is that of the zone: a term of its
// column, which the walk reads as one instant with the other column.
bool ReadAsZoneTerm(TSearchTerm& Term, TSearchKind Kind)
{
    // Other kinds leave the term untouched, so the caller can go on with its own classification.
    if (Kind != skDate && Kind != skTime)
        return false;
    const std::string text = MakeSearchKeyword(Term.Text);
    Term.Column = Kind == skDate ? colDate : colTime;
    Term.Kind = Kind == skDate ? TTermKind::Date : TTermKind::Time;
    const std::string name(FieldNames[static_cast<std::size_t>(Term.Column)]);
    Term.Spans = Kind == skDate ? ParseDateValue(text, TTermOperator::None, name)
                                : ParseTimeValue(text, TTermOperator::None, name);
    return true;
}

// The values of the columns that two or more contains terms read, from records spread evenly
// over the log (TSearchQuery::Sample).
void TakeSamples(const TWebLog& Log, const TSearchExpression& Expression, std::array<std::string, FieldCount>& Samples)
{
    constexpr std::int32_t SampledRecords = 256;
    constexpr std::size_t SampledBytes = 256; // of each value
    std::array<int, FieldCount> containsTerms{};
    for (const TSearchTerm& term : Expression.Terms)
        if (term.Kind == TTermKind::Contains && !term.OnFile && term.Column >= 0 && term.Column < FieldCount)
            ++containsTerms[static_cast<std::size_t>(term.Column)];
    const std::int32_t count = Log.Count();
    // 10000 records give step 39 and 257 samples. Below 512 records the step is 1 and each one is
    // read.
    const std::int32_t step = std::max(1, count / SampledRecords);
    for (int column = 0; column < FieldCount; ++column) {
        // Columns with fewer than two contains terms keep an empty sample and cost no pass over
        // the log.
        if (containsTerms[static_cast<std::size_t>(column)] < 2)
            continue;
        std::string& sample = Samples[static_cast<std::size_t>(column)];
        // The counter has 64 bits because adding step near the largest 32-bit count would
        // overflow.
        for (std::int64_t record = 0; record < count; record += step) {
            const std::string_view value = Log.GetRecord(static_cast<std::int32_t>(record))->Fields[column];
            sample.append(value.substr(0, SampledBytes)).push_back('\n');
        }
    }
}

} // namespace

bool FileTermMatches(const TSearchTerm& Term, std::string_view FileText)
{
    switch (Term.Kind) {
    case TTermKind::Contains: {
        // The finder may read up to ReadPastEnd bytes beyond the text, so zeros are added for it
        // to read. The view passed below has the original length, which keeps them out of the
        // search.
        const std::string padded = std::string(FileText) + std::string(TKeywordFinder::ReadPastEnd, '\0');
        return TKeywordFinder(AsciiLettersInCapitals(Term.Text, TTextEncoding::Utf8))
            .FoundIn(std::string_view(padded.data(), FileText.size()));
    }
    case TTermKind::Exact:
        // Compares bytes, so case matters here.
        return FileText == Term.Text;
    case TTermKind::Pattern:
        return PatternFoundIn(*CompilePattern(Term.Text), FileText);
    default:
        return false;
    }
}

// First settles whether the text is a smart search or an expression, then works out what can be
// known per term and per file before the walk. Later steps use the terms as the earlier ones left
// them: zone terms are rewritten first, then warnings, verdicts and samples are taken from the
// result.
TSearchQuery CompileSearch(const TWebLog& Log, const TFilterSettings& Settings)
{
    TSearchQuery query;
    query.FClock = Settings.Clock;
    std::shared_ptr<TSearchExpression> expression;
    if (Settings.ExactText || !HasColumnTerm(Settings.SearchText)) {
        query.FWholeText = ClassifySearch(Settings.SearchText, Log);
        // With ExactText the text is a value to be found as it stands, so a colon in it calls for
        // no warning.
        if (!Settings.ExactText)
            if (std::string name = UnknownColumnName(Settings.SearchText); !name.empty())
                query.FWarnings.push_back({-1, std::move(name)});
        TSearchTerm term;
        term.Text = Settings.SearchText;
        // The usual way out: FExpression stays empty, so IsExpression is false and the walk uses
        // WholeText. Only a date or time under a shifted clock goes on.
        if (!Settings.Clock.Shifted() || !ReadAsZoneTerm(term, query.FWholeText.Kind))
            return query;
        // The whole text now becomes an expression of one term, whose single node is also the
        // root. Clearing FWholeText keeps the classification from being reported beside it.
        query.FWholeText = {};
        expression = std::make_shared<TSearchExpression>();
        expression->Terms.push_back(std::move(term));
        expression->Nodes.push_back({TNodeOp::Term, 0, {}});
        expression->Root = 0;
    } else {
        expression = std::make_shared<TSearchExpression>(ParseSearchExpression(Settings.SearchText));
    }
    std::vector<TSearchTerm>& terms = expression->Terms;
    for (TSearchTerm& term : terms) {
        TSearchKind kind = term.Kind == TTermKind::Word     ? ClassifySearch(term.Text, Log).Kind
                           : term.Kind == TTermKind::Phrase ? skKeyword
                                                            : skNone;
        // The rewritten term is matched through its spans, so its word kind is dropped. This must
        // come before ColumnsRead, which then sees the date or time column.
        if (term.Kind == TTermKind::Word && Settings.Clock.Shifted() && ReadAsZoneTerm(term, kind))
            kind = skNone;
        // One entry per term, in term order: Verdicts takes the length of this list as the width
        // of a file's row.
        query.FWordKinds.push_back(kind);
        for (const int column : ColumnsRead(term)) {
            const bool known = std::any_of(query.FWarnings.begin(), query.FWarnings.end(),
                                           [&](const TSearchWarning& Warning) { return Warning.Column == column; });
            if (!Log.HasField(column) && !known)
                query.FWarnings.push_back({column});
        }
    }
    const std::vector<TLogFile>& files = Log.Files();
    // One row per file, one entry per term: with three terms, the entry for file 2 and term 1 is
    // at 2 * 3 + 1 = 7.
    query.FVerdicts.reserve(files.size() * terms.size());
    for (const TLogFile& file : files) {
        const std::string fileText = file.ColumnText();
        for (const TSearchTerm& term : terms) {
            const std::vector<int> columns = ColumnsRead(term);
            std::int8_t verdict = TestEachRecord;
            // The file's text is the same for all its records, so the term is settled here once.
            // For the others, one undeclared column is enough to rule the file out: a moment needs
            // both date and time.
            if (term.OnFile)
                verdict = FileTermMatches(term, fileText) ? EveryRecordMatches : NoRecordMatches;
            else if (std::any_of(columns.begin(), columns.end(), [&](int Column) { return !file.Declares(Column); }))
                verdict = NoRecordMatches;
            query.FVerdicts.push_back(verdict);
        }
    }
    TakeSamples(Log, *expression, query.FSamples);
    // The pointer is moved last because terms refers into the expression. From here on it is
    // const, and copies of the query share it.
    query.FExpression = std::move(expression);
    return query;
}
