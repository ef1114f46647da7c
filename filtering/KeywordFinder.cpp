// SPDX-License-Identifier: MIT
#include "KeywordFinder.h"

#include "Gb18030Cut.h"
#include "text/CaseFold.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// a-z become A-Z; bytes 80-FF compare as negative and are left alone.
inline __m128i FoldAsciiLetters(__m128i Bytes)
{
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(Bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(Bytes, _mm_set1_epi8('z' + 1)));
    return _mm_sub_epi8(Bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

bool IsAsciiLetter(unsigned char Byte) { return (Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z'; }

unsigned char Upper(unsigned char Byte) { return static_cast<unsigned char>(AsciiUpper(static_cast<char>(Byte))); }

// A character as one number for the linear search: its bytes and its length, its letter in
// capitals when it is a single ASCII letter.
std::uint64_t CharToken(const unsigned char* Bytes, std::size_t Length)
{
    std::uint64_t token = Length;
    for (std::size_t i = 0; i < Length; ++i)
        token = token << 8 | (Length == 1 ? Upper(Bytes[i]) : Bytes[i]);
    return token;
}

std::vector<std::size_t> FailureOf(const std::vector<std::uint64_t>& Tokens)
{
    std::vector<std::size_t> failure(Tokens.size(), 0);
    for (std::size_t i = 1, k = 0; i < Tokens.size(); ++i) {
        while (k > 0 && Tokens[i] != Tokens[k])
            k = failure[k - 1];
        if (Tokens[i] == Tokens[k])
            ++k;
        failure[i] = k;
    }
    return failure;
}

} // namespace

// Walks the characters of a GB18030 text forward from its start. A field ends at each
// separator, which is a character of its own, so a character never reaches past the next
// restart point (a separator or the byte after one).
class TKeywordFinder::TCharCursor {
public:
    TCharCursor(std::string_view Text, std::span<const std::size_t> Separators)
        : FText(reinterpret_cast<const unsigned char*>(Text.data())), FSize(Text.size()), FSeparators(Separators)
    {
    }

    const unsigned char* Bytes() const { return FText; }
    std::size_t Size() const { return FSize; }

    // The length of the character at At, a character boundary at or after the cursor.
    std::size_t LengthAt(std::size_t At) const { return Gb18030CharLength(FText, At, RestartAfter(At)); }

    // Whether a character starts at At; At must not go down between calls.
    bool IsBoundary(std::size_t At)
    {
        while (FBoundary < At) // ASCII bytes, most of a field, are characters of their own
            FBoundary += FText[FBoundary] < 0x80 ? 1 : LengthAt(FBoundary);
        return FBoundary == At;
    }

    // The boundary the cursor stands on, and a step to the next.
    std::size_t Boundary() const { return FBoundary; }
    void Step() { FBoundary += LengthAt(FBoundary); }

private:
    // The first restart point after At: a separator, the byte after one, or the end.
    std::size_t RestartAfter(std::size_t At) const
    {
        while (FNext > 0 && FSeparators[FNext - 1] >= At) // a match checked ahead may have moved on
            --FNext;
        while (FNext < FSeparators.size() && FSeparators[FNext] < At)
            ++FNext;
        if (FNext == FSeparators.size())
            return FSize;
        return FSeparators[FNext] > At ? FSeparators[FNext] : FSeparators[FNext] + 1;
    }

    const unsigned char* FText;
    std::size_t FSize;
    std::span<const std::size_t> FSeparators;
    std::size_t FBoundary = 0;
    mutable std::size_t FNext = 0; // the first separator at or after the last position asked about
};

TKeywordFinder::TKeywordFinder(std::string_view UpperKeyword, TTextEncoding Encoding)
    : FKeyword(UpperKeyword), FCharacters(Encoding == TTextEncoding::Gb18030), FFold(UpperKeyword.size(), 1)
{
    const auto* keyword = reinterpret_cast<const unsigned char*>(FKeyword.data());
    if (!FCharacters) {
        for (std::size_t i = 0; i < FKeyword.size(); ++i)
            FTokens.push_back(keyword[i]);
    } else {
        for (std::size_t at = 0; at < FKeyword.size();) {
            const std::size_t length = Gb18030CharLength(keyword, at, FKeyword.size());
            for (std::size_t i = at; i < at + length; ++i)
                FFold[i] = length == 1 && IsAsciiLetter(keyword[i]) ? 1 : 0;
            if (length > 1 || keyword[at] >= 0x80)
                FWideChars.emplace_back(at, length);
            FTokens.push_back(CharToken(keyword + at, length));
            at += length;
        }
    }
    FFailure = FailureOf(FTokens);
}

bool TKeywordFinder::Matches(const unsigned char* Text, std::size_t At, std::size_t& Work) const
{
    const auto* keyword = reinterpret_cast<const unsigned char*>(FKeyword.data());
    for (std::size_t j = 0; j < FKeyword.size(); ++j) {
        const unsigned char byte = FFold[j] ? Upper(Text[At + j]) : Text[At + j];
        if (byte != keyword[j]) {
            Work += j + 1;
            return false;
        }
    }
    Work += FKeyword.size();
    return true;
}

// The keyword's characters against those of the text from the boundary At: equal bytes and
// equal lengths, so that a lead byte at the end of a field or of the keyword is not taken
// for the start of a longer character.
bool TKeywordFinder::CharactersMatch(const TCharCursor& Cursor, std::size_t At, std::size_t& Work) const
{
    if (!Matches(Cursor.Bytes(), At, Work))
        return false;
    // An ASCII character of the keyword met an ASCII byte of the text, a character of its own
    // at a boundary: only the others need their lengths compared.
    for (const auto& [offset, length] : FWideChars)
        if (Cursor.LengthAt(At + offset) != length)
            return false;
    Work += FWideChars.size();
    return true;
}

bool TKeywordFinder::FoundIn(std::string_view Text, std::span<const std::size_t> Separators) const
{
    const std::size_t length = FKeyword.size();
    if (length == 0 || Text.size() < length)
        return false;
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t lastCandidate = Text.size() - length;
    const std::size_t budget = FBudgetPerByte * Text.size() + FBudgetExtra;
    std::size_t work = 0;
    TCharCursor cursor(Text, Separators);
    // Whether the candidate at At matches; past the budget, the linear search decides.
    const auto check = [&](std::size_t At) -> int {
        const bool found = FCharacters ? cursor.IsBoundary(At) && CharactersMatch(cursor, At, work)
                                       : Matches(text, At, work);
        if (found)
            return 1;
        return work > budget ? (LinearFind(Text, Separators) ? 1 : 0) : -1;
    };
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(static_cast<char>(Upper(static_cast<unsigned char>(FKeyword.front()))));
    const __m128i last = _mm_set1_epi8(static_cast<char>(Upper(static_cast<unsigned char>(FKeyword.back()))));
    for (std::size_t i = 0; i <= lastCandidate; i += 16) {
        const __m128i heads = FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        const __m128i tails =
            FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1)));
        auto mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        if (lastCandidate - i < 15)
            mask &= (2u << (lastCandidate - i)) - 1;
        for (; mask != 0; mask &= mask - 1)
            if (const int found = check(i + static_cast<std::size_t>(__builtin_ctz(mask))); found >= 0)
                return found == 1;
    }
    return false;
#else
    const unsigned char first = Upper(static_cast<unsigned char>(FKeyword.front()));
    const unsigned char last = Upper(static_cast<unsigned char>(FKeyword.back()));
    for (std::size_t i = 0; i <= lastCandidate; ++i)
        if (Upper(text[i]) == first && Upper(text[i + length - 1]) == last)
            if (const int found = check(i); found >= 0)
                return found == 1;
    return false;
#endif
}

bool TKeywordFinder::LinearFind(std::string_view Text, std::span<const std::size_t> Separators) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    std::size_t matched = 0;
    const auto feed = [&](std::uint64_t Token) {
        while (matched > 0 && Token != FTokens[matched])
            matched = FFailure[matched - 1];
        if (Token == FTokens[matched])
            ++matched;
        return matched == FTokens.size();
    };
    if (!FCharacters) {
        // glibc's memmem is Two-Way, linear in any case, on a copy with the letters folded.
        FFolded.resize(Text.size());
        for (std::size_t i = 0; i < Text.size(); ++i)
            FFolded[i] = static_cast<char>(Upper(text[i]));
        return ::memmem(FFolded.data(), FFolded.size(), FKeyword.data(), FKeyword.size()) != nullptr;
    }
    for (TCharCursor cursor(Text, Separators); cursor.Boundary() < Text.size(); cursor.Step()) {
        const std::size_t at = cursor.Boundary();
        if (feed(CharToken(text + at, cursor.LengthAt(at))))
            return true;
    }
    return false;
}
