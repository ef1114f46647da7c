// SPDX-License-Identifier: MIT
#include "TextPattern.h"

#include <re2/re2.h>

#include <cstdio>

namespace {

// Setting bit 0x20 maps upper case onto lower: 'A' (0x41) becomes 0x61. Bytes from 0x80 up stay
// above 'z'.
bool IsAsciiLetter(unsigned char Byte) { return (Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z'; }
bool IsAsciiDigit(unsigned char Byte) { return Byte >= '0' && Byte <= '9'; }

} // namespace

// Literal is indexed by byte and read only at a '*', where true keeps the star as plain text. An
// unmarked star in "a*1" gives (?s)^[Aa].*1$.
std::string WildcardPattern(std::string_view Value, const std::vector<bool>& Literal)
{
    // With (?s) a dot also matches a newline, so a star can span lines.
    std::string pattern = "(?s)^";
    for (std::size_t i = 0; i < Value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Value[i]);
        if (byte == '*' && !Literal[i]) {
            pattern += ".*";
        } else if (IsAsciiLetter(byte)) {
            pattern += '[';
            pattern += static_cast<char>(byte & ~0x20);
            pattern += static_cast<char>(byte | 0x20);
            pattern += ']';
        } else if (IsAsciiDigit(byte) || byte == '_' || byte >= 0x80) {
            // A backslash before a digit would start an escape of its own.
            pattern += static_cast<char>(byte); // bytes of a UTF-8 character stand for themselves
        } else if (byte > 0x20 && byte < 0x7F) {
            pattern += '\\'; // punctuation: RE2 takes any of it escaped
            pattern += static_cast<char>(byte);
        } else {
            char escaped[8];
            // Space, control bytes and 0x7F come here; a space becomes \x20.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            pattern += escaped;
        }
    }
    return pattern + "$";
}

std::unique_ptr<re2::RE2> CompilePattern(const std::string& Pattern)
{
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_never_capture(true);
    options.set_log_errors(false);
    // A malformed pattern still yields an object, so callers learn of it from
    // CompiledPatternError.
    return std::make_unique<re2::RE2>(Pattern, options);
}

std::string CompiledPatternError(const re2::RE2& Pattern) { return Pattern.error(); }

bool PatternFoundIn(const re2::RE2& Pattern, std::string_view Text)
{
    // The search is unanchored: only ^ and $ in the pattern make it cover the whole text.
    return Pattern.Match(re2::StringPiece(Text.data(), Text.size()), 0, Text.size(), RE2::UNANCHORED, nullptr, 0);
}
