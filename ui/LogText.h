// SPDX-License-Identifier: MIT
#pragma once

#include "text/Gb18030Converter.h"
#include "text/TextEncoding.h"

#include <QString>

#include <string_view>

// The one step between the log's bytes and the window's text. The core keeps bytes in the
// log's own encoding (UTF-8 or GB18030); the window decodes only what it shows, and encodes
// what the user types before it is searched. Both directions of GB18030 go through the core's
// converter, the same one pelorin-query uses. A byte that does not decode shows as U+FFFD.
QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding);
// Bytes is empty and Error set when the text cannot be written in Encoding.
TEncodedText EncodeLogText(const QString& Text, TTextEncoding Encoding);
