// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a column term reads and how its value is written.
enum class TFieldKind : std::uint8_t {
    Text,    // contains, = exact, * wildcards, ~ regular expression
    Number,  // status, bytes and time taken: =, >, >=, <, <=, a..b, lists, classes 5xx
    Date,    // a day, ranges of days
    Time,    // a minute or a second of the day, ranges of them
    Moment,  // date and time together: when:, after:, before:
    Address, // client address: exact, prefix, subnet
    File,    // the file a record came from, matched like text
};

// after: and before: are one-sided moments with a meaning of their own.
enum class TMomentBound : std::uint8_t { None, After, Before };

struct TSearchField {
    int Column; // the record column (a TLogColumn), or -1 for the file and the moments
    TFieldKind Kind;
    TMomentBound Bound = TMomentBound::None;
};

// The field a column term names: a header name (sc-status, cs(user-agent)), a short alias
// (status, ua, taken, ...), a caption of the list trimmed (UserAgent, 耗时(毫秒)), file or 文件,
// or when, after and before. ASCII letters are compared without case.
std::optional<TSearchField> FindSearchField(std::string_view Name);
