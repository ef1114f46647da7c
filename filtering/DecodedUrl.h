// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>

// The search finds a URL's decoded text too: the URI, query and referer as 解码 URL shows
// them (text/PercentDecoding.h, a + in the query a blank), in the file's encoding, so that a
// text typed as it reads (新闻) finds the escapes a browser wrote (/%E6%96%B0%E9%97%BB/).
// The raw bytes are searched first; a field without a % (or a query without a +) reads the
// same decoded and costs one scan for that byte. Each thread needs its own: the decoded text
// is kept in scratch space that grows to the longest field and stays.
bool IsDecodedUrlColumn(int Column);

class TDecodedUrl {
public:
    // Field of Column decoded, followed by the TKeywordFinder's padding; empty when it reads
    // as written (no escape that decodes, or a column that is no URL).
    std::optional<std::string_view> Of(std::string_view Field, int Column, TTextEncoding Encoding);

private:
    std::string FText;
};
