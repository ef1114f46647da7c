// SPDX-License-Identifier: MIT
#include "SmartSearch.h"

#include "text/Gb18030Cut.h"
#include "logstore/Crawlers.h"
#include "text/CaseFold.h"
#include "text/IntegerText.h"
#include "text/LogDateTime.h"
#include "text/TextEdit.h"
#include "text/TextSearch.h"

namespace {

// Decides which kind of condition the smart-search text stands for. ClassifySearch first trims the
// text and puts it in capitals, then runs its tests on that keyword, the first match winning and
// free text taking the rest. The overload that takes a log only gathers its encoding and declared
// columns and hands them on.
bool Contains(std::string_view Keyword, char Ch) { return CharPos(Ch, Keyword, 1) > 0; }

} // namespace

std::string MakeSearchKeyword(std::string_view Text, TTextEncoding Encoding)
{
    return AsciiLettersInCapitals(TrimText(Text), Encoding);
}

std::string AsciiLettersInCapitals(std::string_view Text, TTextEncoding Encoding)
{
    std::string keyword(Text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(keyword.data());
    for (std::size_t at = 0; at < keyword.size();) {
        // In GB18030 a two-byte character may end in a byte with the value of a letter, such as
        // 0x61; changing it would make another character, so whole characters are stepped over.
        // UTF-8 can go byte by byte, as its longer characters use only bytes from 0x80 up.
        const std::size_t length =
            Encoding == TTextEncoding::Gb18030 ? Gb18030CharLength(bytes, at, keyword.size()) : 1;
        if (length == 1)
            keyword[at] = AsciiUpper(keyword[at]);
        at += length;
    }
    return keyword;
}

// The log's own reader, so that a typed date or time finds what the list shows as one;
// typed dates start at year 1, as the regional settings of the desktop read them.
bool IsLogDate(std::string_view Text) { return ParseLogDate(Text) && Text.substr(0, 4) != "0000"; }

bool IsLogTime(std::string_view Text) { return ParseLogTime(Text).has_value(); }

TSmartSearch ClassifySearch(std::string_view SearchText, const TWebLog& Log)
{
    std::array<bool, FieldCount> declared{};
    for (int column = 0; column < FieldCount; ++column)
        declared[static_cast<std::size_t>(column)] = Log.HasField(column);
    return ClassifySearch(SearchText, Log.Encoding(), declared);
}

TSmartSearch ClassifySearch(std::string_view SearchText, TTextEncoding Encoding,
                            const std::array<bool, FieldCount>& Declared)
{
    TSmartSearch search;
    search.Keyword = MakeSearchKeyword(SearchText, Encoding);
    // A view into search.Keyword, which must therefore stay unchanged while the tests run.
    const std::string_view keyword = search.Keyword;
    const std::size_t length = keyword.size();
    const auto declared = [&Declared](int Column, TSearchKind Kind) {
        return Declared[static_cast<std::size_t>(Column)] ? Kind : skNone;
    };

    if (keyword.empty()) {
        search.Kind = skNone;
    } else if (const auto status = TryStrToInt32(keyword); status && *status >= 200 && *status <= 599) {
        // An integer outside 200-599, such as 100, goes on to the later tests and ends as free
        // text.
        search.Kind = declared(colStatus, skStatus);
    } else if (Contains(keyword, '-') && length == 10 && IsLogDate(keyword)) {
        search.Kind = declared(colDate, skDate);
    } else if (Contains(keyword, ':') && length == 8 && IsLogTime(keyword)) {
        search.Kind = declared(colTime, skTime);
    } else if (length <= 5 && (keyword == "GET" || keyword == "POST" || keyword == "HEAD" || keyword == "PUT")) {
        // A typed "get" matches too, since the keyword is already in capitals. Unlike the three
        // kinds above, method and address do not depend on the declared columns.
        search.Kind = skMethod;
    } else if (length >= 8 && length <= 15 && Contains(keyword, '.') && IsValidIP(keyword)) {
        search.Kind = skIP;
    } else {
        search.Kind = skKeyword;
    }
    return search;
}
