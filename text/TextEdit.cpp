// SPDX-License-Identifier: MIT
#include "TextEdit.h"

namespace {

// Cuts, replaces, trims and splits byte strings, counting positions from 1 with 0 for a miss, as
// the searches it calls do. Replacement finds its hits through Find, which picks the exact or the
// case-folding search. Splitting builds on the rest: it shrinks runs of delimiters by replacement,
// then cuts the tokens out with SubStr. Nothing is kept between calls.
TTextPos Find(std::string_view Pattern, std::string_view S, TTextPos Start, bool IgnoringCase)
{
    return IgnoringCase ? PosText(Pattern, S, Start) : PosStr(Pattern, S, Start);
}

TTextPos Length(std::string_view S) { return static_cast<TTextPos>(S.size()); }

} // namespace

std::string SubStr(std::string_view S, TTextPos StartPos, TTextPos EndPos)
{
    if (S.empty())
        return {};
    if (StartPos < 1)
        StartPos = 1;
    if (EndPos > Length(S))
        EndPos = Length(S);
    // Also catches a StartPos past the end, since EndPos has just been clamped to the length.
    if (EndPos < StartPos)
        return {};
    // Bytes 2 to 4 of "abcdef" become offset 1 and count 3, "bcd".
    return std::string(S.substr(static_cast<std::size_t>(StartPos - 1),
                                static_cast<std::size_t>(EndPos - StartPos + 1)));
}

std::string ReplaceStr(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                       TReplaceFlags Flags)
{
    const bool ignoringCase = (Flags & IgnoreCase) != 0;
    if ((Flags & ReplaceAll) == 0) {
        const TTextPos at = Find(OldPattern, S, 1, ignoringCase);
        std::string result(S);
        if (at > 0)
            result.replace(static_cast<std::size_t>(at - 1), OldPattern.size(), NewPattern);
        return result;
    }

    // Count first, then build the result once at its final length.
    std::vector<TTextPos> hits;
    // The search resumes behind the whole hit, so "aa" is found once in "aaa". The hits therefore
    // rise and never overlap, which the copying below relies on.
    for (TTextPos at = Find(OldPattern, S, 1, ignoringCase); at > 0;
         at = Find(OldPattern, S, at + Length(OldPattern), ignoringCase))
        hits.push_back(at);
    if (hits.empty())
        return std::string(S);

    // Signed, because a shorter NewPattern makes the difference negative: 10 bytes with 2 hits of
    // 3 bytes replaced by 1 byte give 10 + 2 * (1 - 3) = 6.
    const TTextPos finalLength =
        Length(S) + static_cast<TTextPos>(hits.size()) * (Length(NewPattern) - Length(OldPattern));
    std::string result;
    if (finalLength == 0)
        return result;
    result.reserve(static_cast<std::size_t>(finalLength));
    std::size_t copied = 0;
    for (const TTextPos at : hits) {
        const auto begin = static_cast<std::size_t>(at - 1);
        result.append(S.substr(copied, begin - copied));
        result.append(NewPattern);
        copied = begin + OldPattern.size();
    }
    result.append(S.substr(copied));
    return result;
}

std::string_view TrimText(std::string_view S)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // trimmed like blanks.
    const auto trimmed = [](char Ch) { return static_cast<unsigned char>(Ch) <= 32; };
    while (!S.empty() && trimmed(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && trimmed(S.back()))
        S.remove_suffix(1);
    return S;
}

TStrArray SplitStr(std::string_view S, std::string_view Delim)
{
    TStrArray tokens;
    if (S.empty())
        return tokens;

    std::string text(S);
    if (!Delim.empty()) {
        const std::string doubled = std::string(Delim) + std::string(Delim);
        // One pass may leave pairs behind: four commas become two, and only the next pass makes
        // them one.
        while (PosStr(doubled, text, 1) > 0)
            text = ReplaceStr(text, doubled, Delim, ReplaceAll);
    }

    const auto addToken = [&tokens](std::string Token) {
        if (!Token.empty())
            tokens.push_back(std::move(Token));
    };
    const TTextPos textLength = Length(text);
    const TTextPos delimLength = Length(Delim);
    TTextPos i = (delimLength > 0 && PosStr(Delim, text, 1) == 1) ? 1 + delimLength : 1;
    while (true) {
        // No delimiter can start at i once doubled ones are gone, so the search begins one byte
        // later. ",a,,b," is first reduced to ",a,b,"; i goes 2, 4, 6 and the tokens are "a" and
        // "b".
        const TTextPos p = PosStr(Delim, text, i + 1);
        if (p == 0) {
            addToken(SubStr(text, i, textLength));
            break;
        }
        addToken(SubStr(text, i, p - 1));
        i = p + delimLength;
        if (i > textLength)
            break;
    }
    return tokens;
}
