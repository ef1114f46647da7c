// SPDX-License-Identifier: MIT
#pragma once

#include "TextEncoding.h"

#include <string>
#include <string_view>

// The one rule from a log's bytes to UTF-8 text, for everything that shows or writes text:
// the list's cells, the statistics, CSV and the clipboard. GB18030 is converted; a byte that
// starts no valid character of the encoding becomes one U+FFFD, and the characters around it
// come through as they are (/中\xFF.html reads /中\uFFFD.html).
void AppendLogTextAsUtf8(std::string_view Bytes, TTextEncoding Encoding, std::string& Out);
std::string LogTextToUtf8(std::string_view Bytes, TTextEncoding Encoding);

// The length of the strict UTF-8 character at the start of Bytes, or 0 when no valid
// character starts there (a stray byte, an overlong form, a surrogate, a cut-off sequence).
std::size_t Utf8CharLength(std::string_view Bytes);
