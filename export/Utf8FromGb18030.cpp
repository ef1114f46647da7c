// SPDX-License-Identifier: MIT
#include "Utf8FromGb18030.h"

#include "text/Gb18030Converter.h"

#include <algorithm>

void AppendUtf8FromGb18030(std::string_view Bytes, std::string& Out)
{
    // Most fields are ASCII, which both encodings write alike.
    if (std::all_of(Bytes.begin(), Bytes.end(), [](char Ch) { return static_cast<unsigned char>(Ch) < 0x80; })) {
        Out += Bytes;
        return;
    }
    Out += Gb18030ToUtf8(Bytes); // the window's table, so an export reads as the list shows
}
