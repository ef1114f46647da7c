// SPDX-License-Identifier: MIT
#include "Crawlers.h"

#include "text/IntegerText.h"
#include "text/TextSearch.h"

#include <algorithm>

const std::string_view SpiderNames =
    "Google,Isaac,SurveyBot,Baiduspider,Baidu-Transcoder,yahoo,yisou,ia_archiver,P.Arthur,"
    "FAST-WebCrawler,Microsoft-ATL-Native,TurnitinBot,WebGather,Sleipnir,MSNbot,Slurp,sohu-search,"
    "MSIECrawler,Alexa,sogou,QQsoso";

const TStrArray& SpiderList()
{
    // The names hold no blanks and no quotes: splitting at every comma is all it takes.
    static const TStrArray list = SplitStr(SpiderNames, ",");
    return list;
}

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
