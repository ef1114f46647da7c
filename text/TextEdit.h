// SPDX-License-Identifier: MIT
#pragma once

#include "TextSearch.h"

#include <string>
#include <string_view>
#include <vector>

using TStrArray = std::vector<std::string>;

// Bytes StartPos..EndPos of S (1-based, both inclusive), clamped to S.
std::string SubStr(std::string_view S, TTextPos StartPos, TTextPos EndPos);

enum TReplaceFlags : unsigned {
    NoReplaceFlags = 0,
    ReplaceAll = 1u << 0,
    IgnoreCase = 1u << 1,
};
constexpr TReplaceFlags operator|(TReplaceFlags A, TReplaceFlags B)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(A) | static_cast<unsigned>(B));
}

// S with the first, or every, occurrence of OldPattern replaced by NewPattern. Occurrences
// are taken from the left without overlap; an empty OldPattern is never found.
std::string ReplaceStr(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                       TReplaceFlags Flags);

// S without the bytes of code 32 or less (blanks and control characters) at both ends.
std::string_view TrimText(std::string_view S);

// The non-empty tokens of S between delimiters, in order; a run of delimiters acts as one.
TStrArray SplitStr(std::string_view S, std::string_view Delim);
