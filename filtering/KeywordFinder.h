// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEncoding.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Finds a free-text keyword in record fields. ASCII letters are compared without regard to
// case, every other byte exactly: folding bytes 80-FF too would find one Chinese character
// for another. The keyword comes in with its letters in capitals (MakeSearchKeyword).
//
// In a GB18030 log the search works on characters (Gb18030Cut.h): a field is cut from its
// first byte, the keyword the same way, and the keyword's characters must occur as a run of
// the field's, two characters being equal when their bytes are, or when both are single
// ASCII letters equal without case. A trail byte that looks like a letter is never folded
// and never matched on its own. UTF-8 needs none of this: its byte rule is character-exact.
//
// The scan tests sixteen candidate positions at once on the keyword's first and last
// bytes, so it reads up to 15 bytes past the end of the text it searches, and a needle
// group's 64-byte steps up to 64: texts must lie in a buffer that allows ReadPastEnd bytes,
// as the store's text buffer does (TFileText::Padding).
//
// Candidates are checked byte by byte, which is fast on real fields but quadratic on a
// hostile one (a long run of one byte, a keyword that almost matches it everywhere). The
// checking work of a text is counted, and past a budget of about the text's length
// the search starts over with a linear one: glibc's memmem (Two-Way) on a folded copy of the
// text, or in GB18030 Knuth-Morris-Pratt over the characters. A finder keeps scratch space
// for the copy, so each thread needs its own.
class TKeywordFinder {
public:
    static constexpr std::size_t ReadPastEnd = 64;

    explicit TKeywordFinder(std::string_view UpperKeyword, TTextEncoding Encoding = TTextEncoding::Utf8);

    bool FoundIn(std::string_view Text) const { return FoundIn(Text, {}); }
    // Text made of fields joined by one-byte separators at the offsets Separators (in
    // ascending order), each a character of its own: no character spans a separator.
    bool FoundIn(std::string_view Text, std::span<const std::size_t> Separators) const;

    const std::string& Keyword() const { return FKeyword; }

    // The checking work allowed per text before the linear search takes over:
    // PerTextByte * size + Extra compared bytes. Tests make it tiny to run the linear search.
    void SetWorkBudget(std::size_t PerTextByte, std::size_t Extra)
    {
        FBudgetPerByte = PerTextByte;
        FBudgetExtra = Extra;
    }

private:
    class TCharCursor;

    bool Matches(const unsigned char* Text, std::size_t At, std::size_t& Work) const;
    bool CharactersMatch(const TCharCursor& Cursor, std::size_t At, std::size_t& Work) const;
    bool LinearFind(std::string_view Text, std::span<const std::size_t> Separators) const;

    std::string FKeyword;
    bool FCharacters;                      // GB18030: the search works on characters
    std::vector<std::uint8_t> FFold;       // per keyword byte: compared without case
    // GB18030: the offsets and lengths of the keyword's characters that are not ASCII
    std::vector<std::pair<std::size_t, std::size_t>> FWideChars;
    std::vector<std::uint64_t> FTokens;    // the keyword as the linear search reads it
    std::vector<std::size_t> FFailure;     // Knuth-Morris-Pratt: longest proper border of each prefix
    mutable std::vector<char> FFolded;     // UTF-8: the text with its letters folded, for memmem
    std::size_t FBudgetPerByte = 1;
    std::size_t FBudgetExtra = 256;
};
