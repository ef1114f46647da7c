// SPDX-License-Identifier: MIT
#pragma once

#include "LogRecord.h"

#include <cstdint>
#include <string_view>

// The extension lists, one string each, every entry between single blanks.
extern const std::string_view PageExtensions;
extern const std::string_view ResourceExtensions;
extern const std::string_view MediaExtensions;

// The request kind of a URI stem: its extension (from the last dot, backslash or colon, if
// that is a dot), lower-cased, looked up as a whole entry in the page, resource and media
// lists in turn.
//
// The scan looks at single bytes in every encoding. In GB18030 text a trail byte 5C is not a
// backslash, yet walking such a URI character by character cannot change its kind: a
// trail 5C follows a lead byte of 81 or more, so when the walk passes over it to an earlier
// dot, that dot's extension holds the lead byte, matches no entry of the ASCII lists and
// gives rkOther, the same kind the backslash gives. Dot and colon are never trail bytes.
std::uint8_t GetRequestKind(std::string_view Uri);
