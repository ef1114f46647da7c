// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

// Wildcards and regular expressions of text terms both run as RE2 patterns: RE2 matches in
// time linear in the text whatever the pattern, and a visitor writes the log.

// The RE2 pattern of a wildcard value: a '*' whose Literal flag is off stands for any text,
// every other character for itself, ASCII letters without case (as free text is folded) and
// the whole field must match.
std::string WildcardPattern(std::string_view Value, const std::vector<bool>& Literal);

// Compiles Pattern as every pattern of the search is compiled: UTF-8, no capturing groups.
// The result is never null; check ok() (CompiledPatternError says why it is not).
std::unique_ptr<re2::RE2> CompilePattern(const std::string& Pattern);
std::string CompiledPatternError(const re2::RE2& Pattern);

// Whether Pattern finds a match anywhere in Text (its anchors anchor it).
bool PatternFoundIn(const re2::RE2& Pattern, std::string_view Text);
