// SPDX-License-Identifier: MIT
// The one GB18030 conversion of the project, both ways, with glibc's table.
#include "text/Gb18030Converter.h"
#include "text/Gb18030Cut.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>

using namespace std::string_view_literals;

namespace {

// One conversion to GB18030 and its outcome. Gb18030 is empty in each row that expects an error:
// text that fails part way gives no bytes at all, so "a\xFF" must not yield "a".
struct TEncodeCase {
    std::string_view Name;
    std::string_view Utf8;
    std::string_view Gb18030;
    TEncodeError Error;
};

// Four-byte forms from lead 0x90 on count up from U+10000, with weights 12600, 1260, 10 and 1 for
// the four bytes. For E3 32 9A 35 that is 83 * 12600 + 2 * 1260 + 25 * 10 + 5 = 1048575, or
// 0xFFFFF, which added to 0x10000 gives U+10FFFF. The last byte one higher is the "beyond
// U+10FFFF" row of DecodeCases.
const TEncodeCase EncodeCases[] = {
    {"empty", ""sv, ""sv, TEncodeError::eeNone},
    {"ascii", "GET /a.htm|200"sv, "GET /a.htm|200"sv, TEncodeError::eeNone},
    {"chinese", "\xE5\x9B\xBD\xE9\x99\x85"sv, "\xB9\xFA\xBC\xCA"sv, TEncodeError::eeNone}, // 国际
    {"traditional", "\xE8\xAA\xAA"sv, "\xD5\x66"sv, TEncodeError::eeNone},                // 說
    {"U+0080 takes four bytes", "\xC2\x80"sv, "\x81\x30\x81\x30"sv, TEncodeError::eeNone},
    {"supplementary", "\xF0\x90\x80\x80"sv, "\x90\x30\x81\x30"sv, TEncodeError::eeNone},  // U+10000
    {"last code point", "\xF4\x8F\xBF\xBF"sv, "\xE3\x32\x9A\x35"sv, TEncodeError::eeNone}, // U+10FFFF
    {"U+20087 has a two-byte form", "\xF0\xA0\x82\x87"sv, "\xFE\x51"sv, TEncodeError::eeNone},
    {"U+FE10 takes the bytes U+E78D once had", "\xEF\xB8\x90"sv, "\xA6\xD9"sv, TEncodeError::eeNone},
    {"private use outside the moved range", "\xEE\x9F\x87"sv, "\x81\x35\xF4\x37"sv, TEncodeError::eeNone}, // U+E7C7
    // The private-use code points whose bytes now belong to standard characters have no form.
    {"U+E78D", "a\xEE\x9E\x8D"sv, ""sv, TEncodeError::eeNotInEncoding},
    {"U+E81E", "\xEE\xA0\x9E"sv, ""sv, TEncodeError::eeNotInEncoding},
    {"U+E864", "\xEE\xA1\xA4"sv, ""sv, TEncodeError::eeNotInEncoding},
    {"invalid byte", "a\xFF"sv, ""sv, TEncodeError::eeNotUtf8},
    {"GB18030 bytes are not UTF-8", "\xB9\xFA"sv, ""sv, TEncodeError::eeNotUtf8},
    {"cut UTF-8 character", "\xE5\x9B"sv, ""sv, TEncodeError::eeNotUtf8},
    {"surrogate", "\xED\xA0\x80"sv, ""sv, TEncodeError::eeNotUtf8},
};

TEST(Gb18030ConverterTest, EncodesUtf8OrSaysWhyNot)
{
    for (const auto& c : EncodeCases) {
        const TEncodedText encoded = Utf8ToGb18030(c.Utf8);
        EXPECT_EQ(encoded.Error, c.Error) << c.Name;
        EXPECT_EQ(encoded.Bytes, c.Gb18030) << c.Name;
    }
}

constexpr std::string_view R = "\xEF\xBF\xBD"; // U+FFFD

// Utf8 owns its text, unlike the other two fields, because many expected values are put together
// from R at run time and a view of such a temporary would dangle.
struct TDecodeCase {
    std::string_view Name;
    std::string_view Gb18030;
    std::string Utf8;
};

// Decoding never fails; a bad byte becomes one U+FFFD and reading goes on after it. In the cut 81
// 30 81 the first byte is replaced, 30 is read again as the digit "0", and the last 81 is
// replaced. A complete four-byte form that stands for no character is different: all four of its
// bytes are replaced, 30 and 31 included, hence four marks for 84 31 A5 30.
const TDecodeCase DecodeCases[] = {
    {"ascii", "/index.htm?a=1"sv, "/index.htm?a=1"},
    {"chinese", "/\xB9\xFA\xBC\xCA.html"sv, "/\xE5\x9B\xBD\xE9\x99\x85.html"},
    {"four-byte supplementary", "\x90\x30\x81\x30"sv, "\xF0\x90\x80\x80"},
    {"two-byte supplementary", "\xFE\x51"sv, "\xF0\xA0\x82\x87"},
    {"the bytes once of U+E78D", "\xA6\xD9"sv, "\xEF\xB8\x90"},
    {"cut character at the end", "a\xD6"sv, "a" + std::string(R)},
    {"cut four-byte character at the end", "a\x81\x30\x81"sv, "a" + std::string(R) + "0" + std::string(R)},
    {"invalid bytes in the middle", "a\x80" "b\xFF" "c"sv, "a" + std::string(R) + "b" + std::string(R) + "c"},
    {"lead byte before an invalid trail", "\xB9\x7F" "x"sv, std::string(R) + "\x7F" "x"},
    {"unassigned four-byte character", "\x84\x31\xA5\x30" "x"sv, std::string(R) + std::string(R) + std::string(R) +
                                                                   std::string(R) + "x"},
    {"beyond U+10FFFF", "\xE3\x32\x9A\x36"sv, std::string(R) + std::string(R) + std::string(R) + std::string(R)},
    {"lead byte before a blank", "\xD6 \xB9\xFA"sv, std::string(R) + " \xE5\x9B\xBD"},
    {"nothing but invalid bytes", "\x80\x80\xFF"sv, std::string(R) + std::string(R) + std::string(R)},
};

TEST(Gb18030ConverterTest, DecodesEveryByteShowingTheBadOnesAsReplacement)
{
    for (const auto& c : DecodeCases)
        EXPECT_EQ(Gb18030ToUtf8(c.Gb18030), c.Utf8) << c.Name;
}

TEST(Gb18030ConverterTest, WhatIsTypedRoundTripsThroughTheLogBytes)
{
    // What a user types is searched as bytes that decode back to it: the two directions use one table.
    for (const auto& c : EncodeCases) {
        // A row with an error has no bytes to decode back.
        if (c.Error != TEncodeError::eeNone)
            continue;
        EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030(c.Utf8).Bytes), c.Utf8) << c.Name;
    }
}

TEST(Gb18030ConverterTest, CharacterLengthFollowsTheLeadAndTrailRanges)
{
    // The length is 1 for whatever does not begin a complete character, so a caller that steps by
    // it always moves on. Trail bytes 0x40 and 0x66 complete a pair while 0x7F and 0xFF do not,
    // and a four-byte form counts as 4 only when all of it is there: 81 30 81 gives 1.
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"a"sv, 1},          {"\x80"sv, 1},         {"\xFF\x40"sv, 1},       {"\xD6"sv, 1},
        {"\xD5\x66"sv, 2},   {"\xD5\x40"sv, 2},     {"\xD5\x7F"sv, 1},       {"\xD5\xFF"sv, 1},
        {"\x81\x30"sv, 1},   {"\x81\x30\x81"sv, 1}, {"\x81\x30\x81\x30"sv, 4}, {"\x81\x30\x7F\x30"sv, 1},
    };
    for (const auto& [bytes, length] : cases)
        EXPECT_EQ(Gb18030CharLength(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size()), length)
            << testing::PrintToString(std::string(bytes));
}

TEST(Gb18030ConverterTest, EachThreadConvertsWithItsOwnConverter)
{
    std::string fromThread;
    // The text ends in a lone lead byte, so both threads also go through the replacement of a cut
    // character, possibly at the same time.
    std::thread worker([&] { fromThread = Gb18030ToUtf8("\xB9\xFA\xD6"sv); });
    const std::string here = Gb18030ToUtf8("\xB9\xFA\xD6"sv);
    // fromThread is written by the worker without a lock and may be read only after the join.
    worker.join();
    EXPECT_EQ(fromThread, here);
    EXPECT_EQ(here, "\xE5\x9B\xBD" + std::string(R));
}

} // namespace
