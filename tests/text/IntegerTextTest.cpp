// SPDX-License-Identifier: MIT

#include "text/IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

using namespace std::string_view_literals;

namespace {

constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
// Its magnitude is one more than that of Max32, so "-2147483648" fits although "2147483648" does
// not.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();

TEST(TextInt32Test, TryStrToInt32ReadsWholeDecimalAndHexNumbers)
{
    // Expected is empty for text that must be refused, which keeps a refusal apart from a number
    // read as 0.
    struct TCase {
        std::string_view Text;
        std::optional<std::int32_t> Expected;
    };
    // A sign goes before the prefix, and blanks before the sign. A leading zero does not mean
    // octal: "010" is 10. Hexadecimal digits give a magnitude of at most 0x7FFFFFFF under either
    // sign, so "$FFFFFFFF" is not -1 and "-0x80000000" is refused, although the same value in
    // decimal is accepted. 4294967296 and $100000000 are both 2^32, which would wrap to 0 in 32
    // bits. The sv suffix keeps the NUL of "12\0" in the text, where it counts as a character
    // after the digits.
    const TCase cases[] = {
        // Decimal, with the limits of a signed 32-bit integer.
        {"0"sv, 0},
        {"200"sv, 200},
        {"010"sv, 10},
        {"+7"sv, 7},
        {"-0"sv, 0},
        {"2147483647"sv, Max32},
        {"2147483648"sv, std::nullopt},
        {"-2147483648"sv, Min32},
        {"-2147483649"sv, std::nullopt},
        {"4294967296"sv, std::nullopt},
        {"99999999999999999999"sv, std::nullopt},
        // Hexadecimal after each of the prefixes, digits in either case.
        {"$ff"sv, 255},
        {"x10"sv, 16},
        {"X10"sv, 16},
        {"0x1f"sv, 31},
        {"0X1F"sv, 31},
        {"0x0"sv, 0},
        {"-$10"sv, -16},
        {"+$A"sv, 10},
        {"$7FFFFFFF"sv, Max32},
        {"-$7FFFFFFF"sv, -Max32},
        {"0x7fffffff"sv, Max32},
        {"$80000000"sv, std::nullopt},
        {"-0x80000000"sv, std::nullopt},
        {"$FFFFFFFF"sv, std::nullopt},
        {"$100000000"sv, std::nullopt},
        {"$"sv, std::nullopt},
        {"x"sv, std::nullopt},
        {"0x"sv, std::nullopt},
        {"-0x"sv, std::nullopt},
        {"$G"sv, std::nullopt},
        {"0x1g"sv, std::nullopt},
        // Blanks may come first, nothing may come after the digits.
        {" 12"sv, 12},
        {"   -12"sv, -12},
        {"12 "sv, std::nullopt},
        {"1 2"sv, std::nullopt},
        {"- 12"sv, std::nullopt},
        {"1a"sv, std::nullopt},
        {"12\0"sv, std::nullopt},
        {"1.0"sv, std::nullopt},
        // Nothing to read.
        {""sv, std::nullopt},
        {" "sv, std::nullopt},
        {"+"sv, std::nullopt},
        {"-"sv, std::nullopt},
        {"+-1"sv, std::nullopt},
        {"--1"sv, std::nullopt},
    };
    for (const TCase& c : cases) {
        // The quotes in the trace make leading and trailing blanks visible, and the empty text
        // too.
        SCOPED_TRACE(testing::Message() << "Text=\"" << c.Text << "\"");
        EXPECT_EQ(TryStrToInt32(c.Text), c.Expected);
    }
}

} // namespace
