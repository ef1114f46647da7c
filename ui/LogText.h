// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEncoding.h"

#include <QString>

#include <string_view>

// The one step between the log's bytes and the window's text: the core's rule
// (text/Utf8Text.h), so that the window shows what pelorin-query prints and CSV holds. The
// window decodes only what it shows; the view keeps the bytes.
QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding);
