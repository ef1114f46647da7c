// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Finds a free-text keyword in record fields. ASCII letters are compared without regard to
// case, every other byte exactly: folding bytes 80-FF too would find one Chinese character
// for another. The keyword comes in with its letters in capitals (MakeSearchKeyword).
//
// The scan tests sixteen candidate positions at once on the keyword's first and last
// bytes, so it reads up to 15 bytes past the end of the text it searches: texts must lie in
// a buffer that allows that, as the store's text buffer does (TFileText::Padding).
class TKeywordFinder {
public:
    static constexpr std::size_t ReadPastEnd = 15;

    explicit TKeywordFinder(std::string_view UpperKeyword);

    bool FoundIn(std::string_view Text) const;
    const std::string& Keyword() const { return FKeyword; }

private:
    bool MiddleMatches(const char* Candidate) const;

    std::string FKeyword;
};
