// SPDX-License-Identifier: MIT
#pragma once

#include "SearchAddress.h"
#include "SearchValues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The question language of the search box. A text is an expression when it holds a column
// term (a known column name, a colon and a value); any other text is the smart search of
// the whole text, as it always was. The syntax is written down once, in the README.

// Parentheses and negations nest at most this deep: the parser and the walk recurse.
constexpr int MaxSearchNesting = 32;

enum class TTermKind : std::uint8_t {
    Word,     // a bare word: what the smart search makes of that word alone
    Phrase,   // quoted free text: searched as free text, as it stands
    Number,   // Numbers
    Date,     // Spans of days since 1970
    Time,     // Spans of seconds of the day
    Moment,   // Spans of seconds since 1970, read from date and time together
    Address,  // Addresses
    Contains, // Text somewhere in the field, ASCII letters without case
    Exact,    // the field is Text, byte for byte
    Pattern,  // Text is an RE2 pattern (a regular expression, or a wildcard value made one)
};

struct TSearchTerm {
    TTermKind Kind = TTermKind::Word;
    int Column = -1;     // the column a term of a record field reads (Moment: -1, both date and time)
    bool OnFile = false; // the term tests the file's column text, not a field
    std::string Text;    // as typed, in UTF-8; the pattern of a Pattern term
    std::vector<TNumberRange> Numbers;
    std::vector<TSpan> Spans;
    std::vector<TAddressBlock> Addresses;
};

enum class TNodeOp : std::uint8_t { Term, And, Or, Not };

struct TSearchNode {
    TNodeOp Op = TNodeOp::Term;
    std::int32_t Term = -1;            // Term: index into TSearchExpression::Terms
    std::vector<std::int32_t> Children; // And, Or: two or more; Not: one
};

// A parsed expression: a tree of nodes over its terms, nodes and terms by index.
struct TSearchExpression {
    std::vector<TSearchTerm> Terms;
    std::vector<TSearchNode> Nodes;
    std::int32_t Root = -1;
};

// Whether Text holds a column term, so that it is an expression and not free text.
bool HasColumnTerm(std::string_view Text);
// In a text without column terms, the first word that begins with what looks like a column
// name and a colon (stauts:404, not http://...) but names none; empty when there is none.
std::string UnknownColumnName(std::string_view Text);

// Parses an expression (a text that HasColumnTerm accepts); throws ESearchError with the
// reason when it is malformed, names an unknown column, holds a value its column cannot
// take or a bad regular expression, or nests deeper than MaxSearchNesting.
TSearchExpression ParseSearchExpression(std::string_view Text);
