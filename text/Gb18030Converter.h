// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one conversion between GB18030 logs and UTF-8 text, used by pelorin-query and the window
// alike, so that what is searched and what is shown come from one table (glibc's iconv).

enum class TEncodeError : unsigned char {
    eeNone,
    eeNotUtf8,       // the text is not valid UTF-8
    eeNotInEncoding, // a character has no GB18030 form in this table
    eeNoConverter,   // the system has no GB18030 converter
};

struct TEncodedText {
    std::string Bytes;
    TEncodeError Error = TEncodeError::eeNone;
};

// Converts UTF-8 text (a keyword a user typed) to GB18030; on failure Bytes is empty and Error
// says why.
TEncodedText Utf8ToGb18030(std::string_view Utf8Text);

// Converts a log's GB18030 bytes to UTF-8. Nothing is dropped: every byte of a character that
// does not convert, or is cut off at the end, becomes one U+FFFD.
std::string Gb18030ToUtf8(std::string_view Bytes);

