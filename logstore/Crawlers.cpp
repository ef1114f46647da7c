// SPDX-License-Identifier: MIT
#include "Crawlers.h"

#include "text/IntegerText.h"
#include "text/TextSearch.h"

#include <algorithm>

const std::string_view SpiderNames =
    "Google,Isaac,SurveyBot,Baiduspider,Baidu-Transcoder,yahoo,yisou,ia_archiver,P.Arthur,"
    "FAST-WebCrawler,Microsoft-ATL-Native,TurnitinBot,WebGather,Sleipnir,MSNbot,Slurp,sohu-search,"
    "MSIECrawler,Alexa,sogou,QQsoso";

namespace {

// Made before main, while the program has one thread: helpers of a walk read it at once, and
// a helper must not be first to make a static (ThreadSanitizer's runtime of g++ 12 leaves a
// thread waiting for ever on a static whose making failed on another, out of memory).
// The names hold no blanks and no quotes: splitting at every comma is all it takes.
const TStrArray Spiders = SplitStr(SpiderNames, ",");

} // namespace

const TStrArray& SpiderList() { return Spiders; }

bool IsSpiderIn(const TStrArray& List, std::string_view UserAgent)
{
    if (UserAgent.empty())
        return false;
    return std::any_of(List.begin(), List.end(),
                       [UserAgent](const std::string& Entry) { return PosText(Entry, UserAgent, 0) > 0; });
}

bool IsSpider(std::string_view UserAgent) { return IsSpiderIn(SpiderList(), UserAgent); }

bool IsValidIP(std::string_view Text)
{
    if (std::count(Text.begin(), Text.end(), '.') != 3)
        return false;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = Text.find('.');
        const std::string_view digits = Text.substr(0, dot);
        const auto value = TryStrToInt32(digits);
        if (!value || *value < 0 || *value > 255)
            return false;
        Text.remove_prefix(dot == std::string_view::npos ? Text.size() : dot + 1);
    }
    return true;
}
