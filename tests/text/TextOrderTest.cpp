// SPDX-License-Identifier: MIT
// The one text order: cases by name, then its functions against a plain reference (fold the
// whole text, compare the bytes) on random texts full of lead bytes, trail letters and digits.
#include "text/Gb18030Cut.h"
#include "text/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

constexpr TTextEncoding Utf8 = TTextEncoding::Utf8;
constexpr TTextEncoding Gb = TTextEncoding::Gb18030;

int Sign(int Value) { return Value < 0 ? -1 : (Value > 0 ? 1 : 0); }

// The reference: the text cut from its start, its single-byte letters in capitals.
std::string Folded(std::string_view Text, TTextEncoding Encoding)
{
    std::string folded(Text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(Text.data());
    for (std::size_t at = 0; at < Text.size();) {
        const std::size_t length = Encoding == Gb ? Gb18030CharLength(bytes, at, Text.size()) : 1;
        if (length == 1 && folded[at] >= 'a' && folded[at] <= 'z')
            folded[at] = static_cast<char>(folded[at] - 32);
        at += length;
    }
    return folded;
}

int ReferenceOrder(std::string_view A, TTextEncoding EncodingA, std::string_view B, TTextEncoding EncodingB)
{
    const std::string a = Folded(A, EncodingA), b = Folded(B, EncodingB);
    return Sign(std::string_view(a).compare(b)); // char_traits<char> compares as unsigned char
}

TEST(TextOrderTest, FoldsLettersThatAreCharactersOfTheirOwn)
{
    struct TCase {
        const char* Name;
        std::string_view A;
        TTextEncoding EncodingA;
        std::string_view B;
        TTextEncoding EncodingB;
        int Order;
    };
    const TCase cases[] = {
        {"letters fold", "/Index.HTML"sv, Utf8, "/index.html"sv, Utf8, 0},
        {"folded letters sort as capitals", "/_"sv, Utf8, "/a"sv, Utf8, 1}, // '_' 5F after 'A' 41
        {"bytes above 7F are not folded", "\xC3\xA9"sv, Utf8, "\xC3\x89"sv, Utf8, 1},
        {"a shorter text first", "/ab"sv, Utf8, "/AB/"sv, Utf8, -1},
        {"a zero byte is a byte", "a\0"sv, Utf8, "A"sv, Utf8, 1},
        {"GB18030 trail letters stay: 時 after 昍", "/\x95r"sv, Gb, "/\x95R"sv, Gb, 1},
        {"時 after 昤", "/\x95r"sv, Gb, "/\x95`"sv, Gb, 1},
        {"昍 before 昤", "/\x95R"sv, Gb, "/\x95`"sv, Gb, -1},
        {"GB18030 letters after a character fold", "\xD6\xD0r"sv, Gb, "\xD6\xD0R"sv, Gb, 0},
        {"a lead byte at the end stands alone", "\x95"sv, Gb, "\x95"sv, Gb, 0},
        {"a lead byte before a blank stands alone", "\x95 r"sv, Gb, "\x95 R"sv, Gb, 0},
        {"a four-byte character holds no letter", "\x81\x30\x81\x30r"sv, Gb, "\x81\x30\x81\x30R"sv, Gb, 0},
        {"each text by its own encoding", "/\x95r"sv, Utf8, "/\x95R"sv, Gb, 0},
        {"the same bytes in two encodings", "/\x95r"sv, Gb, "/\x95r"sv, Utf8, 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(Sign(CompareTextOrder(test.A, test.EncodingA, test.B, test.EncodingB)), test.Order);
        EXPECT_EQ(Sign(CompareTextOrder(test.B, test.EncodingB, test.A, test.EncodingA)), -test.Order);
        if (test.EncodingA == test.EncodingB) {
            EXPECT_EQ(Sign(CompareTextOrder(test.A, test.B, test.EncodingA)), test.Order);
        }
    }
}

// Bytes that stress the cut: letters of both cases, lead bytes, trail-only bytes, digits
// (the trails of four-byte characters) and bytes that are always alone.
std::string RandomText(std::mt19937& Random, std::size_t MaxLength)
{
    static constexpr std::string_view alphabet = "aArRzZq`_09 5\x81\x95\xD6\xD0\xFE\x80\xFF\x40\x7F"sv;
    std::string text(Random() % (MaxLength + 1), ' ');
    for (char& ch : text)
        ch = alphabet[Random() % alphabet.size()];
    return text;
}

// Flips the case of random letters: the same text once folded in UTF-8, not always in GB18030.
std::string FlipCase(std::string Text, std::mt19937& Random)
{
    for (char& ch : Text)
        if (((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') && Random() % 2 == 0)
            ch = static_cast<char>(ch ^ 0x20);
    return Text;
}

TEST(TextOrderTest, AgreesWithFoldingTheWholeText)
{
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        const std::string a = RandomText(random, 10);
        const std::string b = round % 2 ? FlipCase(a, random) + RandomText(random, 3) : RandomText(random, 10);
        const TTextEncoding encodingA = round % 3 ? Gb : Utf8;
        const TTextEncoding encodingB = round % 5 ? encodingA : (encodingA == Gb ? Utf8 : Gb);
        ASSERT_EQ(Sign(CompareTextOrder(a, encodingA, b, encodingB)), ReferenceOrder(a, encodingA, b, encodingB))
            << testing::PrintToString(a) << " " << testing::PrintToString(b);
    }
}

// The type-ahead looks for a prefix by bisection: over a list in text order the texts that
// start with it lie together, those before it first.
TEST(TextOrderTest, TextsThatStartWithAPrefixLieTogether)
{
    std::mt19937 random(5);
    for (const TTextEncoding encoding : {Utf8, Gb}) {
        std::vector<std::string> texts;
        for (int i = 0; i < 3000; ++i)
            texts.push_back(i % 2 ? FlipCase(texts.back().substr(0, random() % 6), random) + RandomText(random, 4)
                                  : RandomText(random, 8));
        std::stable_sort(texts.begin(), texts.end(), [&](const std::string& A, const std::string& B) {
            return CompareTextOrder(A, B, encoding) < 0;
        });
        for (int round = 0; round < 300; ++round) {
            const std::string& pick = texts[random() % texts.size()];
            const std::string prefix = round % 2 ? FlipCase(pick.substr(0, random() % 5), random) : RandomText(random, 3);
            int last = -1;
            for (const std::string& text : texts) {
                const int order = Sign(ComparePrefixInTextOrder(text, prefix, encoding));
                ASSERT_GE(order, last) << testing::PrintToString(prefix) << " at " << testing::PrintToString(text);
                last = order;
                const std::string folded = Folded(text, encoding);
                const bool starts = folded.compare(0, prefix.size(), Folded(prefix, encoding)) == 0 &&
                                    text.size() >= prefix.size();
                ASSERT_EQ(order == 0, starts) << testing::PrintToString(prefix) << " at " << testing::PrintToString(text);
            }
        }
    }
}

TEST(TextOrderTest, CommonPrefixIsWhereTheFoldedTextsPart)
{
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        // Long texts that agree far, so that whole words are compared too.
        const std::string base = RandomText(random, 40);
        const std::string a = FlipCase(base, random) + RandomText(random, 8);
        const std::string b = FlipCase(base, random) + RandomText(random, 8);
        const TTextEncoding encodingA = round % 3 ? Gb : Utf8;
        const TTextEncoding encodingB = round % 7 ? encodingA : (encodingA == Gb ? Utf8 : Gb);
        const std::string foldedA = Folded(a, encodingA), foldedB = Folded(b, encodingB);
        std::size_t agree = 0;
        while (agree < std::min(a.size(), b.size()) && foldedA[agree] == foldedB[agree])
            ++agree;
        const std::size_t from = agree == 0 ? 0 : random() % (agree + 1);
        const std::size_t limit = random() % (b.size() - from + 1);
        ASSERT_EQ(CommonPrefixInTextOrder(a, encodingA, b, encodingB, from, limit),
                  std::min(agree - from, limit))
            << testing::PrintToString(a) << " " << testing::PrintToString(b) << " from " << from;
    }
}

// The sort folds the texts of a run from a restart point found in one of them: it must be a
// place from which every text that agrees with that one before At folds as from its start.
TEST(TextOrderTest, FoldingRestartsAlikeInTextsThatAgree)
{
    std::mt19937 random(9);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random, 16);
        const std::size_t at = random() % (text.size() + 1);
        const std::size_t restart = TextOrderRestart(text, Gb, 0, at);
        ASSERT_LE(restart, at);
        ASSERT_LE(at - restart, 3u);
        EXPECT_EQ(TextOrderRestart(text, Utf8, 0, at), at);
        // Another text that agrees once folded before At, and goes on as it likes.
        const std::string foldedText = Folded(text, Gb);
        std::string other;
        for (int tries = 0; tries < 20; ++tries) {
            other = FlipCase(text.substr(0, at), random) + RandomText(random, 6);
            if (Folded(other, Gb).compare(0, at, foldedText, 0, at) == 0)
                break;
        }
        if (Folded(other, Gb).compare(0, at, foldedText, 0, at) != 0)
            continue;
        const std::string reference = Folded(other, Gb);
        TFoldedText folded(other, Gb, restart);
        for (std::size_t i = restart; i < other.size(); ++i)
            ASSERT_EQ(folded.At(i), static_cast<unsigned char>(reference[i]))
                << testing::PrintToString(text) << " at " << at << ", " << testing::PrintToString(other) << " byte " << i;
    }
}

} // namespace
