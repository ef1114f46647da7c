// SPDX-License-Identifier: MIT
#include "SmartSearch.h"

#include "Gb18030Cut.h"
#include "logstore/Crawlers.h"
#include "text/CaseFold.h"
#include "text/IntegerText.h"
#include "text/TextEdit.h"
#include "text/TextSearch.h"

#include <array>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// The value of the digits Text[At..At+Count), all of which must be digits; -1 otherwise.
int DigitsAt(std::string_view Text, std::size_t At, std::size_t Count)
{
    int value = 0;
    for (std::size_t i = At; i < At + Count; ++i) {
        if (!IsDigit(Text[i]))
            return -1;
        value = value * 10 + (Text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

bool Contains(std::string_view Keyword, char Ch) { return CharPos(Ch, Keyword, 1) > 0; }

} // namespace

std::string MakeSearchKeyword(std::string_view Text, TTextEncoding Encoding)
{
    std::string keyword(TrimText(Text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(keyword.data());
    for (std::size_t at = 0; at < keyword.size();) {
        const std::size_t length =
            Encoding == TTextEncoding::Gb18030 ? Gb18030CharLength(bytes, at, keyword.size()) : 1;
        if (length == 1)
            keyword[at] = AsciiUpper(keyword[at]);
        at += length;
    }
    return keyword;
}

bool IsLogDate(std::string_view Text)
{
    if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-')
        return false;
    const int year = DigitsAt(Text, 0, 4);
    const int month = DigitsAt(Text, 5, 2);
    const int day = DigitsAt(Text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    constexpr std::array<int, 12> daysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int lastDay = daysInMonth[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= lastDay;
}

bool IsLogTime(std::string_view Text)
{
    if (Text.size() != 8 || Text[2] != ':' || Text[5] != ':')
        return false;
    const int hours = DigitsAt(Text, 0, 2);
    const int minutes = DigitsAt(Text, 3, 2);
    const int seconds = DigitsAt(Text, 6, 2);
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59;
}

TSmartSearch ClassifySearch(std::string_view SearchText, const TWebLog& Log)
{
    TSmartSearch search;
    search.Keyword = MakeSearchKeyword(SearchText, Log.Encoding());
    const std::string_view keyword = search.Keyword;
    const std::size_t length = keyword.size();
    const auto declared = [&Log](int Column, TSearchKind Kind) { return Log.HasField(Column) ? Kind : skNone; };

    if (keyword.empty()) {
        search.Kind = skNone;
    } else if (const auto status = TryStrToInt32(keyword); status && *status >= 200 && *status <= 599) {
        search.Kind = declared(colStatus, skStatus);
    } else if (Contains(keyword, '-') && length == 10 && IsLogDate(keyword)) {
        search.Kind = declared(colDate, skDate);
    } else if (Contains(keyword, ':') && length == 8 && IsLogTime(keyword)) {
        search.Kind = declared(colTime, skTime);
    } else if (length <= 5 && (keyword == "GET" || keyword == "POST" || keyword == "HEAD" || keyword == "PUT")) {
        search.Kind = skMethod;
    } else if (length >= 8 && length <= 15 && Contains(keyword, '.') && IsValidIP(keyword)) {
        search.Kind = skIP;
    } else {
        search.Kind = skKeyword;
    }
    return search;
}
