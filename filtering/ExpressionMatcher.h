// SPDX-License-Identifier: MIT
#pragma once

#include "DecodedUrl.h"
#include "NeedleGroup.h"
#include "SearchQuery.h"
#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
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
// address, a number, a date) is read once per record. A matcher keeps scratch space and
// compiled patterns: each thread of a walk needs its own.
class TExpressionMatcher {
public:
    TExpressionMatcher(const TSearchQuery& Query, TTextEncoding Encoding);
    ~TExpressionMatcher();
    TExpressionMatcher(const TExpressionMatcher&) = delete;
    TExpressionMatcher& operator=(const TExpressionMatcher&) = delete;

    void SetFile(std::size_t File) { FVerdicts = FQuery.Verdicts(File).data(); }
    bool Matches(const TLogRecord& Record)
    {
        FKnown = 0;
        FKnownGroups = 0;
        return Holds(FNodes[static_cast<std::size_t>(FRoot)], Record);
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

    std::int32_t AddNode(const TSearchExpression& Expression, std::int32_t Node, bool Negated);
    std::vector<std::int32_t> MergeTests(std::vector<std::int32_t> Nodes, bool Negated);
    int Cost(const TSearchExpression& Expression, std::int32_t Node) const;
    void GroupNeedles();
    bool Holds(const TNode& Node, const TLogRecord& Record);
    bool TestHolds(const TTest& Test, const TLogRecord& Record);
    bool TextHolds(const TTest& Test, const TLogRecord& Record);
    // The record's date and time as seconds since 1970 in the log's clock.
    bool Moment(const TLogRecord& Record, std::int64_t& Seconds);

    // Values read from the record being tested, each once however many tests ask for it:
    // a bit of FKnown per value says it was read for this record.
    enum TValueBit : std::uint32_t { vbAddress = 1u << FieldCount, vbDays = 2u << FieldCount, vbTime = 4u << FieldCount };
    const std::optional<std::uint64_t>& NumberOf(const TLogRecord& Record, int Column);
    const std::optional<TIpAddress>& AddressOf(const TLogRecord& Record);
    const std::optional<std::int64_t>& DaysOf(const TLogRecord& Record);
    const std::optional<std::int32_t>& TimeOf(const TLogRecord& Record);
    std::uint64_t GroupFound(std::size_t Group, const TLogRecord& Record);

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
    const std::int8_t* FVerdicts = nullptr;
    std::vector<int> FColumnsRead;
    bool FShifted;     // the clock has an offset: Date and Moment lists hold UTC instants
    std::string FUtf8; // a GB18030 field converted for a pattern
    std::vector<TNeedleGroup> FGroups;
    std::vector<int> FGroupColumns; // the column each group searches
    std::vector<bool> FGroupSearchesDecoded; // a needle of the group may be found decoded only

    std::uint32_t FKnown = 0;
    std::uint32_t FKnownGroups = 0;
    std::array<std::optional<std::uint64_t>, FieldCount> FNumbers;
    std::optional<TIpAddress> FAddress;
    std::optional<std::int64_t> FDays;
    std::optional<std::int32_t> FTime;
    std::vector<std::uint64_t> FGroupFound; // per group, for the record being tested
    // Rarely used, after the values every record reads.
    TOffsetCache FOffsets; // for Time tests of a shifted clock
    TDecodedUrl FDecoded; // a URL's decoded text, which contains terms find too
};
