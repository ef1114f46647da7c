// SPDX-License-Identifier: MIT
#pragma once

#include "SearchQuery.h"
#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An expression compiled into tests on the parsed fields of the records of one encoding:
// texts encoded once, keywords ready for the free-text finder, regular expressions compiled.
// The walk tells it which file its records come from (SetFile), whose verdicts settle the
// terms that file decides alone. Terms of AND and OR are tried cheapest first: every term is
// free of side effects, so only the time depends on the order. A matcher keeps scratch
// space and compiled patterns: each thread of a walk needs its own.
class TExpressionMatcher {
public:
    TExpressionMatcher(const TSearchQuery& Query, TTextEncoding Encoding);
    ~TExpressionMatcher();
    TExpressionMatcher(const TExpressionMatcher&) = delete;
    TExpressionMatcher& operator=(const TExpressionMatcher&) = delete;

    void SetFile(std::size_t File) { FVerdicts = FQuery.Verdicts(File).data(); }
    bool Matches(const TLogRecord& Record) { return Holds(FRoot, Record); }
    // The column the first test reads, for fetching ahead; -1 when it reads none.
    int ColumnReadFirst() const { return FColumnReadFirst; }

private:
    struct TTerm;
    struct TNode {
        TNodeOp Op;
        std::int32_t Term;
        std::vector<std::int32_t> Children;
    };

    bool Holds(std::int32_t Node, const TLogRecord& Record);
    bool TermHolds(TTerm& Term, const TLogRecord& Record);
    // The record's date and time as seconds since 1970, moved into the search's clock.
    bool ShownMoment(const TLogRecord& Record, std::int64_t& Seconds) const;
    int Cost(std::int32_t Node) const;

    const TSearchQuery& FQuery;
    TTextEncoding FEncoding;
    std::vector<TTerm> FTerms;
    std::vector<TNode> FNodes;
    std::int32_t FRoot;
    const std::int8_t* FVerdicts = nullptr;
    int FColumnReadFirst = -1;
    bool FShifted; // the clock has an offset
    std::string FUtf8; // a GB18030 field converted for a pattern
};
