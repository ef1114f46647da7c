// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The search finds a URL's decoded text too: the URI, query and referer as 解码 URL shows
// them (text/PercentDecoding.h, a + in the query a blank), in the file's encoding, so that a
// text typed as it reads (新闻) finds the escapes a browser wrote (/%E6%96%B0%E9%97%BB/).
// The raw bytes are searched first; only a field with a % (or a query with a +, where a
// blank can matter) is decoded, so most records cost one scan for that byte per URL. Each
// thread needs its own: the decoded text is kept in scratch space that grows to the longest
// field and stays.
constexpr std::array<int, 3> DecodedUrlColumns = {colUriStem, colUriQuery, colReferer};
constexpr bool IsDecodedUrlColumn(int Column)
{
    return Column == colUriStem || Column == colUriQuery || Column == colReferer;
}

// Whether Text can be found in a URL's decoded text where its raw bytes do not have it: only
// when it holds a character a URL writes as an escape. Letters, digits and - . _ ~ are
// unreserved: written as an escape they mean the same, and clients do not escape them, so a
// text of only those is searched in the raw bytes alone and the walk pays nothing for the
// decoded text.
inline bool SearchesDecodedText(std::string_view Text)
{
    for (const char ch : Text) {
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                                ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (!unreserved)
            return true;
    }
    return false;
}

class TDecodedUrl {
public:
    // Whether Field of Column may read otherwise decoded. Blanks: whether the searched text
    // holds a blank, which a + in the query decodes to.
    static bool MayDecode(std::string_view Field, int Column, bool Blanks)
    {
        return !Field.empty() && (std::memchr(Field.data(), '%', Field.size()) != nullptr ||
                                  (Blanks && Column == colUriQuery && std::memchr(Field.data(), '+', Field.size()) != nullptr));
    }

    // Field of Column (a URL column) decoded, followed by the TKeywordFinder's padding; empty
    // when it reads as written.
    std::optional<std::string_view> Of(std::string_view Field, int Column, TTextEncoding Encoding);

private:
    std::string FText;
};
