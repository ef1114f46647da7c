// SPDX-License-Identifier: MIT
#pragma once

#include "TextEncoding.h"

#include <cstddef>
#include <string_view>

// The one order of texts in the list, shared by the sort (its comparisons and its keys) and
// the window's type-ahead: the bytes of a text compared as unsigned numbers after folding
// each ASCII letter a-z to A-Z that is a character of its own. In UTF-8 every byte below 80
// is one. In GB18030 a text is cut into characters from its first byte (Gb18030Cut.h), and a
// letter that is the trail byte of a two-byte character stays as it is: 時 (95 72) and 昍
// (95 52) sort apart, as the search tells them apart. Texts equal once folded are ties.
//
// A text's place is the place of its folded bytes, so texts of two encodings compare too,
// each folded by its own (a store may hold UTF-8 and GB18030 files).
//
// What the sort's keys rely on: whether a letter folds depends only on the bytes before it
// (a letter never belongs to a four-byte character, and it is a trail exactly when the byte
// before is a lead byte that starts a character), and folding keeps every byte in its class
// (a letter stays a letter, any other byte stays itself). So texts that agree once folded
// on their first N bytes are cut alike there, and a raw byte that two texts of one encoding
// share after such a prefix folds alike in both.

// Negative, 0 or positive as A sorts before, with or after B.
int CompareTextOrder(std::string_view A, std::string_view B, TTextEncoding Encoding);
int CompareTextOrder(std::string_view A, TTextEncoding EncodingA, std::string_view B, TTextEncoding EncodingB);

// The start of Text against Prefix: <0 Text sorts before every text that starts with Prefix,
// 0 Text starts with Prefix, >0 after. Over a list in text order the texts that give 0 lie
// together, so a type-ahead can look for them by bisection.
int ComparePrefixInTextOrder(std::string_view Text, std::string_view Prefix, TTextEncoding Encoding);

// The folded bytes of a text, read at rising positions from a character boundary: the
// whole text's cut is followed from there, a step only where a letter needs it.
class TFoldedText {
public:
    // From must start a character of Text (0 always does).
    TFoldedText(std::string_view Text, TTextEncoding Encoding, std::size_t From = 0)
        : FText(reinterpret_cast<const unsigned char*>(Text.data())), FSize(Text.size()),
          FCharacters(Encoding == TTextEncoding::Gb18030), FCharStart(From), FCharEnd(From)
    {
    }

    // The folded byte at Position: From or later, below the text's size, and not below any
    // position asked before.
    unsigned char At(std::size_t Position)
    {
        const unsigned char byte = FText[Position];
        if (byte < 'a' || byte > 'z')
            return byte; // capitals and every other byte stay as they are
        if (FCharacters && !StandsAlone(Position))
            return byte;
        return static_cast<unsigned char>(byte - ('a' - 'A'));
    }

private:
    bool StandsAlone(std::size_t Position);

    const unsigned char* FText;
    std::size_t FSize;
    bool FCharacters; // GB18030: a letter folds only as a character of its own
    std::size_t FCharStart, FCharEnd; // the character the cut has reached
};

// A folded byte of a text in UTF-8, where no context is needed.
inline unsigned char FoldUtf8Byte(unsigned char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') ? static_cast<unsigned char>(Byte - ('a' - 'A')) : Byte;
}

// The number of bytes from From on, at most Limit, in which A and B agree once folded. They
// must start where their folding can start (a character boundary) and agree once folded
// before From.
std::size_t CommonPrefixInTextOrder(std::string_view A, TTextEncoding EncodingA, std::string_view B,
                                    TTextEncoding EncodingB, std::size_t From, std::size_t Limit);

// Where the folding of Text can be taken up again before At (at most At, and at most three
// bytes before it): the last character boundary that the bytes before At fix, walked to from
// the boundary From. It is then a boundary of every text whose first At bytes agree with
// Text's once folded, so all of them can be folded from there on, whatever follows At. In
// UTF-8 any place is such a boundary: At itself.
std::size_t TextOrderRestart(std::string_view Text, TTextEncoding Encoding, std::size_t From, std::size_t At);
