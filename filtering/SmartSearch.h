// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What the text of the smart-search box asks for, worked out once per filter run.
enum TSearchKind : std::uint8_t {
    skNone = 0,    // no keyword condition
    skStatus = 1,  // status equal to the keyword
    skDate = 2,    // date equal to the keyword
    skTime = 3,    // time equal to the keyword
    skMethod = 4,  // method, in capitals, equal to the keyword
    skIP = 5,      // client address equal to the keyword
    skKeyword = 6, // the keyword somewhere in URI, query, user agent, cookie, host or referer
};

struct TSmartSearch {
    TSearchKind Kind = skNone;
    std::string Keyword; // trimmed, ASCII letters in capitals (MakeSearchKeyword)
};

// The search-box text with bytes 0..32 trimmed at both ends and a-z turned into A-Z; every
// other byte, both bytes of a Chinese character among them, stays as it is. In GB18030 only
// letters that are characters of their own are turned, never a trail byte (Gb18030Cut.h).
std::string MakeSearchKeyword(std::string_view Text, TTextEncoding Encoding = TTextEncoding::Utf8);
// The same without the trimming: quoted text of an expression keeps its blanks.
std::string AsciiLettersInCapitals(std::string_view Text, TTextEncoding Encoding);

// A date as the log writes it: yyyy-mm-dd, a real Gregorian date from year 1 on.
bool IsLogDate(std::string_view Text);
// A time as the log writes it: hh:mm:ss, hours 00-23, minutes and seconds 00-59.
bool IsLogTime(std::string_view Text);

// The first kind whose test the keyword passes: a status from 200 to 599 (read as an
// integer, so 0404 and +404 count), a date, a time, one of GET, POST, HEAD and PUT, an IPv4
// address of 8 to 15 characters, or else free text. A status, date or time whose column the
// log did not declare gives no condition at all rather than a free-text search.
TSmartSearch ClassifySearch(std::string_view SearchText, const TWebLog& Log);
// The same for a log of that encoding that declares the columns flagged in Declared.
TSmartSearch ClassifySearch(std::string_view SearchText, TTextEncoding Encoding,
                            const std::array<bool, FieldCount>& Declared);
