// SPDX-License-Identifier: MIT
#pragma once

#include "FilterSettings.h"
#include "SearchError.h"
#include "SearchSyntax.h"
#include "SmartSearch.h"
#include "logstore/WebLog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A term's outcome for every record of a file, known before the walk: the file lacks the
// column the term reads (no record matches), or the term tests the file itself.
constexpr std::int8_t TestEachRecord = -1;
constexpr std::int8_t NoRecordMatches = 0;
constexpr std::int8_t EveryRecordMatches = 1;

// The search of one walk, compiled against the loaded log it will walk and valid until that
// log is loaded again. A text without column terms, or a value a filter-by item took from a
// record, is the smart search of the whole text; anything else is an expression, checked
// whole before any record is tested.
class TSearchQuery {
public:
    bool IsExpression() const { return static_cast<bool>(FExpression); }
    // The classification of the whole text (skNone for an expression).
    const TSmartSearch& WholeText() const { return FWholeText; }

    const TSearchExpression& Expression() const { return *FExpression; }
    // The kind of the smart search of a word or phrase term: what it makes of that word alone
    // in this log (a phrase is always free text).
    TSearchKind WordKind(std::int32_t Term) const { return FWordKinds[static_cast<std::size_t>(Term)]; }
    // The files of the log it was compiled against, each with verdicts of its own.
    std::size_t FileCount() const { return FWordKinds.empty() ? 0 : FVerdicts.size() / FWordKinds.size(); }
    // Per term, for the records of one file of the log (an index of TWebLog::Files).
    std::span<const std::int8_t> Verdicts(std::size_t File) const
    {
        const std::size_t terms = FWordKinds.size();
        return std::span<const std::int8_t>(FVerdicts).subspan(File * terms, terms);
    }
    // Columns that terms read and no loaded file declares, each once; or the name of a free
    // text that looks like a column term.
    const std::vector<TSearchWarning>& Warnings() const { return FWarnings; }
    const TSearchClock& Clock() const { return FClock; }
    // Values of Column from a few hundred records spread over the log, one per line, where two
    // or more contains terms read the column (else empty): a needle group looks for each
    // needle by the pair of its bytes these values hold least often.
    std::string_view Sample(int Column) const
    {
        return Column >= 0 && Column < FieldCount ? std::string_view(FSamples[static_cast<std::size_t>(Column)])
                                                  : std::string_view();
    }

private:
    friend TSearchQuery CompileSearch(const TWebLog& Log, const TFilterSettings& Settings);

    TSmartSearch FWholeText;
    std::shared_ptr<const TSearchExpression> FExpression;
    std::vector<TSearchKind> FWordKinds;
    std::vector<std::int8_t> FVerdicts; // files x terms
    std::vector<TSearchWarning> FWarnings;
    TSearchClock FClock;
    std::array<std::string, FieldCount> FSamples;
};

// Throws ESearchError when Settings.SearchText is an expression that cannot be run.
TSearchQuery CompileSearch(const TWebLog& Log, const TFilterSettings& Settings);

// Whether the text of a file term matches the file's column text (TLogFile::ColumnText).
bool FileTermMatches(const TSearchTerm& Term, std::string_view FileText);
