// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 form of GB18030 bytes to Out. A byte that starts no valid character
// becomes U+FFFD and the conversion goes on with the next byte, so that a field is never lost.
// The one place the export turns GB18030 into UTF-8.
void AppendUtf8FromGb18030(std::string_view Bytes, std::string& Out);
