// SPDX-License-Identifier: MIT
#pragma once

#include "LogRecord.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <string_view>

// The extension lists, one string each, every entry between single blanks.
extern const std::string_view PageExtensions;
extern const std::string_view ResourceExtensions;
extern const std::string_view MediaExtensions;

// The request kind of a URI stem: its extension (from the last dot, backslash or colon, if
// that is a dot), lower-cased, looked up as a whole entry in the page, resource and media
// lists in turn. In GB18030 text a trail byte 5C is not a backslash, so such URIs are walked
// character by character from their start; in UTF-8 every byte stands alone.
std::uint8_t GetRequestKind(std::string_view Uri, TTextEncoding Encoding);
