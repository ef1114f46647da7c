// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>

// A search text (UTF-8, as typed or as terminals send it) in the encoding of the log it
// is searched in: unchanged for a UTF-8 log, converted for a GB18030 one. Empty when
// the text cannot be converted (it is not UTF-8).
std::optional<std::string> KeywordInLogEncoding(std::string_view Utf8Text, TTextEncoding LogEncoding);
