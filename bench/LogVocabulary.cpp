// SPDX-License-Identifier: MIT
#include "LogVocabulary.h"

#include <array>

namespace {

// Fixed word lists from which log lines are made: browser agents, crawlers with their networks and
// weights, and Chinese words for folders and file names. The functions at the end return spans
// over constexpr arrays, so the views stay valid for the whole run and nothing is copied. Agents
// are spelled as IIS logs them, with '+' for each blank; a real blank would split the field and
// shift the ones after it. Positions matter too: callers draw an index, so inserting or moving an
// entry changes the logs made from a given seed.
constexpr auto BrowserAgentList = std::to_array<std::string_view>({
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/121.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/122.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/119.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+"
    "Safari/537.36+Edg/120.0.0.0",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/122.0.0.0+"
    "Safari/537.36+Edg/122.0.0.0",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64;+rv:121.0)+Gecko/20100101+Firefox/121.0",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64;+rv:123.0)+Gecko/20100101+Firefox/123.0",
    "Mozilla/5.0+(Windows+NT+6.1;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/109.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+6.1;+WOW64;+Trident/7.0;+rv:11.0)+like+Gecko",
    "Mozilla/4.0+(compatible;+MSIE+8.0;+Windows+NT+5.1;+Trident/4.0;+.NET+CLR+2.0.50727)",
    "Mozilla/5.0+(compatible;+MSIE+10.0;+Windows+NT+6.2;+Trident/6.0)",
    "Mozilla/5.0+(Macintosh;+Intel+Mac+OS+X+10_15_7)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+"
    "Version/17.2.1+Safari/605.1.15",
    "Mozilla/5.0+(Macintosh;+Intel+Mac+OS+X+10_15_7)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "Chrome/121.0.0.0+Safari/537.36",
    "Mozilla/5.0+(Macintosh;+Intel+Mac+OS+X+14.3;+rv:122.0)+Gecko/20100101+Firefox/122.0",
    "Mozilla/5.0+(X11;+Linux+x86_64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+Safari/537.36",
    "Mozilla/5.0+(X11;+Ubuntu;+Linux+x86_64;+rv:121.0)+Gecko/20100101+Firefox/121.0",
    "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+17_2_1+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+"
    "Version/17.2+Mobile/15E148+Safari/604.1",
    "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+16_6+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+"
    "Version/16.6+Mobile/15E148+Safari/604.1",
    "Mozilla/5.0+(iPad;+CPU+OS+17_1+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+Version/17.1+"
    "Mobile/15E148+Safari/604.1",
    "Mozilla/5.0+(Linux;+Android+10;+K)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+Mobile+"
    "Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+13;+SM-S918B)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "Chrome/121.0.6167.143+Mobile+Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+12;+SAMSUNG+SM-A525F)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "SamsungBrowser/23.0+Chrome/115.0.0.0+Mobile+Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+11;+M2012K11AC)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "Chrome/100.0.4896.127+Mobile+Safari/537.36",
    "Mozilla/5.0+(Linux;+U;+Android+12;+zh-cn;+V2055A+Build/SP1A.210812.003)+AppleWebKit/537.36+(KHTML,+"
    "like+Gecko)+Version/4.0+Chrome/87.0.4280.141+Mobile+Safari/537.36+VivoBrowser/17.8.0.0",
    "Mozilla/5.0+(Linux;+Android+13;+PGT-AN10+Build/HONORPGT-AN10;+wv)+AppleWebKit/537.36+(KHTML,+like+"
    "Gecko)+Version/4.0+Chrome/111.0.5563.116+Mobile+Safari/537.36+XWEB/1110017+MMWEBSDK/20231202+"
    "MicroMessenger/8.0.47.2560(0x28002F35)+WeChat/arm64+Weixin+NetType/WIFI+Language/zh_CN+ABI/arm64",
    "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+17_1+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+"
    "Mobile/15E148+MicroMessenger/8.0.44(0x18002c2f)+NetType/WIFI+Language/zh_CN",
    "Mozilla/5.0+(Windows+NT+10.0;+WOW64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/108.0.5359.95+"
    "Safari/537.36+QIHU+360SE",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "Chrome/94.0.4606.71+Safari/537.36+Core/1.94.218.400+QQBrowser/12.1.5496.400",
    "Mozilla/5.0+(Windows+NT+10.0;+WOW64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/86.0.4240.198+"
    "Safari/537.36+SE+2.X+MetaSr+1.0",
    "Mozilla/5.0+(Linux;+U;+Android+10;+zh-CN;+V1986A+Build/QP1A.190711.020)+AppleWebKit/537.36+(KHTML,+"
    "like+Gecko)+Version/4.0+Chrome/78.0.3904.108+UCBrowser/15.5.8.1198+Mobile+Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+"
    "Safari/537.36+OPR/106.0.0.0",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/118.0.0.0+"
    "YaBrowser/23.11.0.0+Safari/537.36",
    "Mozilla/5.0+(Windows+NT+6.3;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/109.0.0.0+"
    "Safari/537.36",
    "Mozilla/5.0+(Windows+NT+10.0)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0.0.0+Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+9;+Redmi+Note+8)+AppleWebKit/537.36+(KHTML,+like+Gecko)+"
    "Chrome/119.0.6045.193+Mobile+Safari/537.36",
    "Microsoft-WebDAV-MiniRedir/10.0.19045",
    "Microsoft+Office/16.0+(Windows+NT+10.0;+Microsoft+Outlook+16.0.17029;+Pro)",
    "curl/8.4.0",
    "python-requests/2.31.0",
});

// Each entry gives the agent, the first three octets of its addresses and its weight. The network
// must end with a dot, because the generator appends the last octet: "66.249.66." and 17 give
// 66.249.66.17. The weights happen to add up to 100, so 26 means 26 percent of crawler requests,
// but the generator sums them itself and other totals work. An agent containing "Image" or "image"
// is sent mostly to resources. In "++http" the first '+' stands for a blank and the second belongs
// to the agent.
constexpr auto CrawlerList = std::to_array<TCrawler>({
    {"Mozilla/5.0+(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)", "66.249.66.", 26},
    {"Mozilla/5.0+(Linux;+Android+6.0.1;+Nexus+5X+Build/MMB29P)+AppleWebKit/537.36+(KHTML,+like+Gecko)"
     "+Chrome/121.0.6167.160+Mobile+Safari/537.36+"
     "(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)",
     "66.249.79.", 12},
    {"Googlebot-Image/1.0", "66.249.64.", 4},
    {"Mozilla/5.0+(compatible;+bingbot/2.0;++http://www.bing.com/bingbot.htm)", "40.77.167.", 12},
    {"msnbot/2.0b+(+http://search.msn.com/msnbot.htm)", "65.55.213.", 4},
    {"msnbot-media/1.1+(+http://search.msn.com/msnbot.htm)", "157.55.39.", 2},
    {"Mozilla/5.0+(compatible;+Baiduspider/2.0;++http://www.baidu.com/search/spider.html)", "220.181.108.",
     18},
    {"Baiduspider-image+(+http://www.baidu.com/search/spider.htm)", "123.125.71.", 3},
    {"Mozilla/5.0+(compatible;+Yahoo!+Slurp;+http://help.yahoo.com/help/us/ysearch/slurp)", "72.30.14.", 4},
    {"Sogou+web+spider/4.0(+http://www.sogou.com/docs/help/webmasters.htm#07)", "123.126.113.", 7},
    {"Mozilla/5.0+(compatible;+YandexBot/3.0;++http://yandex.com/bots)", "5.255.253.", 6},
    {"Mozilla/5.0+(compatible;+YandexImages/3.0;++http://yandex.com/bots)", "5.255.231.", 2},
});

// The GBK forms were taken from iconv -t GB18030 once and are written out as bytes, so
// that generating a log needs no converter.
constexpr auto ChineseFolderList = std::to_array<TChineseWord>({
    {"新闻", "\xD0\xC2\xCE\xC5"},
    {"国际", "\xB9\xFA\xBC\xCA"},
    {"下载", "\xCF\xC2\xD4\xD8"},
    {"产品", "\xB2\xFA\xC6\xB7"},
    {"关于我们", "\xB9\xD8\xD3\xDA\xCE\xD2\xC3\xC7"},
    {"图片", "\xCD\xBC\xC6\xAC"},
    {"视频", "\xCA\xD3\xC6\xB5"},
    {"体育", "\xCC\xE5\xD3\xFD"},
    {"财经", "\xB2\xC6\xBE\xAD"},
    {"科技", "\xBF\xC6\xBC\xBC"},
    {"公告", "\xB9\xAB\xB8\xE6"},
    {"软件", "\xC8\xED\xBC\xFE"},
    {"運動", "\xDF\x5C\x84\xD3"},
    {"誠信", "\xD5\x5C\xD0\xC5"},
});

// Both forms of an entry must spell the same word, because the encoding option alone decides which
// one is written for a drawn index. The first form is UTF-8 only if the compiler's execution
// character set is UTF-8. In GBK a second byte may fall into the ASCII range, as the 0x5C of 錦標
// does, which equals a backslash; it is never a blank, so a word cannot split the field.
constexpr auto ChineseNameList = std::to_array<TChineseWord>({
    {"图片", "\xCD\xBC\xC6\xAC"},
    {"说明", "\xCB\xB5\xC3\xF7"},
    {"介绍", "\xBD\xE9\xC9\xDC"},
    {"首页", "\xCA\xD7\xD2\xB3"},
    {"联系方式", "\xC1\xAA\xCF\xB5\xB7\xBD\xCA\xBD"},
    {"年度报告", "\xC4\xEA\xB6\xC8\xB1\xA8\xB8\xE6"},
    {"风景", "\xB7\xE7\xBE\xB0"},
    {"手册", "\xCA\xD6\xB2\xE1"},
    {"文档", "\xCE\xC4\xB5\xB5"},
    {"资料", "\xD7\xCA\xC1\xCF"},
    {"錦標", "\xE5\x5C\x98\xCB"},
    {"产品介绍", "\xB2\xFA\xC6\xB7\xBD\xE9\xC9\xDC"},
});

} // namespace

// The order is a ranking. The generator takes the smaller of two drawn indexes, so of the 40 * 40
// = 1,600 possible pairs the first agent wins 79 and the last only 1. Put common browsers at the
// front and rare clients at the end.
std::span<const std::string_view> BrowserAgents() { return BrowserAgentList; }

// The generator walks this list once to build its address pools and again for each crawler
// request, matching the two by position, so the span must give the same entries in the same order
// on every call.
std::span<const TCrawler> Crawlers() { return CrawlerList; }

// One or two of these are drawn for a path, independently, so a folder may appear inside itself.
// The list must not be empty, since the index is drawn below its size.
std::span<const TChineseWord> ChineseFolders() { return ChineseFolderList; }

// Used for the last part of a path, before an ending, and for resources also before a number. A
// word of two characters takes 6 bytes in UTF-8 and 4 in GBK, so logs of equal size can hold
// different numbers of lines in the two encodings.
std::span<const TChineseWord> ChineseNames() { return ChineseNameList; }
