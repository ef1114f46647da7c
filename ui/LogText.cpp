// SPDX-License-Identifier: MIT
#include "LogText.h"

#include "text/Utf8Text.h"

#include <string>

// Decodes log bytes to a QString through UTF-8, passing the size so embedded NULs survive.
QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding)
{
    const std::string text = LogTextToUtf8(Bytes, Encoding);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
