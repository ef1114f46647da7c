// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEncoding.h"

#include <string>
#include <string_view>

// A text of the log (its own encoding) as UTF-8 for printing: GB18030 is converted, and a
// byte that does not decode becomes U+FFFD. The one place pelorin-query decodes log text.
std::string LogTextToUtf8(std::string_view Bytes, TTextEncoding Encoding);
