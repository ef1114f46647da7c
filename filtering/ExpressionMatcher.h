// SPDX-License-Identifier: MIT
#pragma once

#include "DecodedUrl.h"
#include "NeedleGroup.h"
#include "SearchQuery.h"
#include "logstore/LogRecord.h"
#include "text/RecentDateTime.h"
#include "text/TextEncoding.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An expression compiled into tests on the parsed fields of the records of one encoding:
// texts encoded once, keywords ready for the free-text finder, regular expressions compiled.
// The walk tells it which file its records come from (SetFile), whose verdicts settle the
// terms that file decides alone.
//
// Every term is free of side effects, so the walk may test them in any order and together:
// the terms of an AND or OR are tried cheapest first; negated terms of an AND, or plain ones
// of an OR, that read one column the same way become one test of the union of their values
// (-status:301 -status:302 is one look at the status); contains terms on one column of a
// UTF-8 log search it in one pass (TNeedleGroup); a value that several tests read (an
// address, a number, a date) is read once per record.
//
// For each file the tree becomes a program of steps: each runs one test through a function
// of its kind alone and names the step to go on to when it holds and when it does not, so a
// record costs one small call per test instead of a walk down the tree with a verdict and a
// switch at every term. The terms the file settles are left out of its program. A matcher
// keeps scratch space and compiled patterns: each thread of a walk needs its own.
class TExpressionMatcher {
public:
    TExpressionMatcher(const TSearchQuery& Query, TTextEncoding Encoding);
    ~TExpressionMatcher();
    TExpressionMatcher(const TExpressionMatcher&) = delete;
    TExpressionMatcher& operator=(const TExpressionMatcher&) = delete;

    void SetFile(std::size_t File);
    bool Matches(const TLogRecord& Record)
    {
        FKnown = 0;
        FKnownGroups = 0;
        std::int32_t at = FEntry;
        while (at >= 0) {
            const TStep& step = FSteps[static_cast<std::size_t>(at)];
            at = step.Next[step.Run(*this, *step.Test, Record)];
        }
        return at == Accepted;
    }
    // Starts fetching the text of every column the expression reads of a record.
    void Prefetch(const TLogRecord& Record) const
    {
        for (const int column : FColumnsRead)
            __builtin_prefetch(Record.Fields[column].data());
    }

private:
    // What a test asks of a record, packed small: a record meets many tests, and they must
    // stay in the nearest cache while the walk streams the log's text through it.
    struct TTest {
        TTermKind Kind;
        bool Impossible; // a text with no bytes in this encoding: no field holds it
        std::int8_t Column;
        bool OneRange;          // Number, Date, Time, Moment: Range is the whole value
        std::uint32_t Term;     // the term, or the first of the terms merged into the test
        std::uint32_t List;     // Number, Date, Time, Moment, Address: the values, by kind
        std::int32_t Group;     // Contains: the needle group that searches for it, or -1
        std::uint64_t GroupBits; // the needles of the group any of which the test asks for
        bool Shared;             // Number, Contains of a group: another test reads the same value
        union {
            TNumberRange Number;
            TSpan Span;
        } Range;
    };
    struct TTextTest; // the rest of a text or word term: finder, pattern, bytes

    // A test, or an And or Or of the nodes FChildren[First, First + Count); a negation is a
    // flag of the node it negates. Verdict is the term whose file verdict settles a test.
    struct TNode {
        TNodeOp Op;
        bool Negated;
        std::int32_t Test;
        std::int32_t Verdict;
        std::int32_t First;
        std::int32_t Count;
    };

    // One step of a file's program: Run tests the record, and Next[holds] is the step to take
    // next, or Accepted or Rejected, where the record's verdict is known. Test points into
    // FTests, which is complete before the first program is made.
    using TRun = bool (*)(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    struct TStep {
        TRun Run;
        const TTest* Test;
        std::array<std::int32_t, 2> Next;
    };
    static constexpr std::int32_t Accepted = -1;
    static constexpr std::int32_t Rejected = -2;
    // The program of the records of a file with these verdicts.
    void MakeProgram(std::span<const std::int8_t> Verdicts);
    // Adds the steps of Node that go on to IfTrue when it holds and to IfFalse when not, and
    // returns the first (or the outcome, where the file settles the node).
    std::int32_t Emit(std::int32_t Node, std::int32_t IfTrue, std::int32_t IfFalse);
    static TRun RunOf(const TTest& Test, bool Shifted);

    std::int32_t AddNode(const TSearchExpression& Expression, std::int32_t Node, bool Negated);
    std::vector<std::int32_t> MergeTests(std::vector<std::int32_t> Nodes, bool Negated);
    int Cost(const TSearchExpression& Expression, std::int32_t Node) const;
    void GroupNeedles();
    void MarkSharedValues(std::int32_t Root);
    // The tests of each kind, one function each.
    static bool NumberHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool DateHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool TimeHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool ShownTimeHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool MomentHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool AddressHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool GroupHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool ContainsHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool ExactHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool PatternHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    static bool WordHolds(TExpressionMatcher& Matcher, const TTest& Test, const TLogRecord& Record);
    bool InSpans(const TTest& Test, std::int64_t Value) const;
    // The record's date and time as seconds since 1970 in the log's clock.
    bool Moment(const TLogRecord& Record, std::int64_t& Seconds);

    // Values read from the record being tested, each once however many tests ask for it:
    // a bit of FKnown per value says it was read for this record. The date and time are
    // kept with their text instead, which the next record's is compared with.
    enum TValueBit : std::uint32_t { vbAddress = 1u << FieldCount };
    // A value no other test reads (not Shared) is read where it is needed, and not kept.
    std::optional<std::uint64_t> NumberOf(const TTest& Test, const TLogRecord& Record);
    const std::optional<TIpAddress>& AddressOf(const TLogRecord& Record);
    const std::optional<std::int64_t>& DaysOf(const TLogRecord& Record) { return FDate.Read(Record.Fields[colDate]); }
    const std::optional<std::int32_t>& TimeOf(const TLogRecord& Record) { return FTime.Read(Record.Fields[colTime]); }
    std::uint64_t GroupFound(const TTest& Test, const TLogRecord& Record);

    const TSearchQuery& FQuery;
    TTextEncoding FEncoding;
    std::vector<TTest> FTests;                       // one per term, then the merged ones
    std::vector<std::unique_ptr<TTextTest>> FTexts; // per term; null for terms of other kinds
    std::vector<std::vector<TNumberRange>> FNumberLists;
    std::vector<std::vector<TSpan>> FSpanLists;
    std::vector<std::vector<TAddressBlock>> FAddressLists;
    // Per list, how an address its blocks cannot hold is told before it is read whole: the
    // first digits an address of the blocks may begin with (bit d for '1'..'9'; all when a
    // block is IPv6, as an IPv6 address may begin with any), and the first parts of the IPv4
    // addresses they hold.
    struct TAddressFirsts {
        std::uint16_t Digits = 0;
        std::bitset<256> Parts;
    };
    std::vector<TAddressFirsts> FAddressFirsts;
    static TAddressFirsts FirstsOf(const std::vector<TAddressBlock>& Blocks);
    std::vector<TNode> FNodes;
    std::vector<std::int32_t> FChildren;
    std::int32_t FRoot = -1;
    std::vector<std::int8_t> FVerdicts; // of the file the program was made for
    std::vector<TStep> FSteps;
    std::int32_t FEntry = Rejected;
    std::vector<int> FColumnsRead;
    bool FShifted;     // the clock has an offset: Date and Moment lists hold UTC instants
    std::string FUtf8; // a GB18030 field converted for a pattern
    struct TGroup {
        TNeedleGroup Needles;
        int Column;           // the column the group searches
        bool SearchesDecoded; // a needle of the group may be found decoded only
    };
    std::vector<TGroup> FGroups;
    // What a group finds in its field decoded as a URL, where it reads otherwise decoded.
    std::uint64_t FoundDecoded(const TGroup& Group, std::string_view Field);

    std::uint32_t FKnown = 0;
    std::uint32_t FKnownGroups = 0;
    std::array<std::optional<std::uint64_t>, FieldCount> FNumbers;
    std::optional<TIpAddress> FAddress;
    TRecentDate FDate; // kept from one record to the next, which nearly always shares them
    TRecentTime FTime;
    std::vector<std::uint64_t> FGroupFound; // per group, for the record being tested
    // Rarely used, after the values every record reads.
    TOffsetCache FOffsets; // for Time tests of a shifted clock
    TDecodedUrl FDecoded; // a URL's decoded text, which contains terms find too
};
