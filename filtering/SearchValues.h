// SPDX-License-Identifier: MIT
#pragma once

#include "SearchAddress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The operator written between a column's colon and its value.
enum class TTermOperator : std::uint8_t { None, Equal, Regex, Less, LessOrEqual, Greater, GreaterOrEqual };

// Inclusive ranges. A value of a number, date or time term is a list of them; a record's
// value matches when it lies in one.
struct TNumberRange {
    std::uint64_t Low;
    std::uint64_t High;
};
struct TSpan {
    std::int64_t Low;
    std::int64_t High;
};

// The values of the ordered kinds. A single value stands for its whole period (a status class
// 5xx for 500-599, a day for its 86400 seconds, a minute for its 60), and so does each end of a
// range a..b; an open end (a.. or ..b) reaches as far as values go; a list a,b,c is the union.
// With a comparison only one value may stand: >x starts after x's period, >=x with it, <x
// ends before it and <=x with it (a comparison that no value can pass gives no range).
// Each throws ESearchError naming Value and Column (the name as typed) when Value is not of
// its kind, and the range when one ends before it begins.

// Numbers: decimal digits up to 2^64 - 1, or digits followed by x's (5xx, 40x).
std::vector<TNumberRange> ParseNumberValue(std::string_view Value, TTermOperator Operator, const std::string& Column);
// Days since 1970 of YYYY-MM-DD, a real day (text/LogDateTime.h).
std::vector<TSpan> ParseDateValue(std::string_view Value, TTermOperator Operator, const std::string& Column);
// Seconds of the day of HH:MM (a minute) or HH:MM:SS.
std::vector<TSpan> ParseTimeValue(std::string_view Value, TTermOperator Operator, const std::string& Column);
// Seconds since 1970 of YYYY-MM-DD (a day), or of a day and a time after a blank or a T
// (2024-03-01 14:00, 2024-03-01T14:00:05).
std::vector<TSpan> ParseMomentValue(std::string_view Value, TTermOperator Operator, const std::string& Column);
// after:X is the moment X begins and everything later; before:X everything before it.
std::vector<TSpan> ParseAfterValue(std::string_view Value, const std::string& Column);
std::vector<TSpan> ParseBeforeValue(std::string_view Value, const std::string& Column);
// A comma-separated list of ParseAddressBlock's forms.
std::vector<TAddressBlock> ParseAddressValue(std::string_view Value, const std::string& Column);
