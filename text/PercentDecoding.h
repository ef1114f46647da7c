// SPDX-License-Identifier: MIT
#pragma once

#include "TextEncoding.h"

#include <string>
#include <string_view>

// The readable form of a URL field: each run of %XX escapes decoded to its bytes where they
// are text in the field's encoding (UTF-8, or GB18030 for a GB18030 log, where %BC%DB is one
// character), and with PlusIsBlank a + read as the blank a form writes it for. A run that is
// no valid text, or holds a control byte, stays as it was written: nothing is hidden. The
// bytes are in Encoding still; the raw field is what copy, filter, export and search use.
std::string PercentDecoded(std::string_view Bytes, TTextEncoding Encoding, bool PlusIsBlank);
// The same, appended to Out (a search's scratch text, which keeps its room).
void AppendPercentDecoded(std::string_view Bytes, TTextEncoding Encoding, bool PlusIsBlank, std::string& Out);
