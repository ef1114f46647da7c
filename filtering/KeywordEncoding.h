// SPDX-License-Identifier: MIT
#pragma once

#include "text/Gb18030Converter.h"
#include "text/TextEncoding.h"

#include <string_view>

// The search text of the command line (UTF-8, as terminals send it) in the encoding of the
// log it is searched in: unchanged for a UTF-8 log, converted for a GB18030 one, with the
// reason when it cannot be.
TEncodedText KeywordInLogEncoding(std::string_view Utf8Text, TTextEncoding LogEncoding);
