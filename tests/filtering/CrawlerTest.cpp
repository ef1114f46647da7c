// SPDX-License-Identifier: MIT

#include "filtering/CrawlerMatcher.h"
#include "logstore/Crawlers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

TEST(CrawlerTest, ListHoldsTheTwentyOneFragmentsInOrder)
{
    const TStrArray expected = {
        "Google",      "Isaac",           "SurveyBot",   "Baiduspider", "Baidu-Transcoder",     "yahoo",
        "yisou",       "ia_archiver",     "P.Arthur",    "FAST-WebCrawler", "Microsoft-ATL-Native",
        "TurnitinBot", "WebGather",       "Sleipnir",    "MSNbot",      "Slurp",                "sohu-search",
        "MSIECrawler", "Alexa",           "sogou",       "QQsoso",
    };
    EXPECT_EQ(SpiderList(), expected);
}

TEST(CrawlerTest, IsSpiderFindsAnyFragmentInTheUserAgentIgnoringCase)
{
    struct TCase {
        std::string_view UserAgent;
        bool Expected;
    };
    const TCase cases[] = {
        {""sv, false},
        {"Mozilla/5.0+(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)"sv, true},
        {"GOOGLEBOT"sv, true},
        {"googlebot"sv, true},
        {"msnbot/1.1+(+http://search.msn.com/msnbot.htm)"sv, true},
        {"Mozilla/5.0+(compatible;+Yahoo!+Slurp;+http://help.yahoo.com/help/us/ysearch/slurp)"sv, true},
        {"Sogou+web+spider/4.0"sv, true},
        {"qqSOSO"sv, true},
        {"ia_archiver"sv, true},
        {"Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1;+SV1)"sv, false},
        {"Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+Chrome/120.0+Safari/537.36"sv, false},
        // A user agent that is only part of an entry is no crawler, and '.' is no wildcard.
        {"Baidu"sv, false},
        {"PxArthur"sv, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "UserAgent=\"" << c.UserAgent << "\"");
        EXPECT_EQ(IsSpider(c.UserAgent), c.Expected);
    }
}

// The one-pass matcher answers as IsSpider does, on agents made of pieces of the fragments
// in mixed case, code page 1251 letters (which the fold table pairs) and other bytes, and on
// a list with one-byte and empty fragments.
TEST(CrawlerTest, MatcherAnswersAsIsSpider)
{
    const std::vector<std::string> pieces = {"Goo", "gle", "GOOGLE", "baidu", "SPIDER", "-", "Transcoder", "qq",
                                             "SOSO", "p.", "ARTHUR", "\xC0", "\xE0", "\xFF", "\x80", "x", " "};
    const TStrArray lists[] = {SpiderList(), {"x", "", "\xC0" "b", "Google"}};
    std::mt19937 random(9);
    for (const TStrArray& list : lists) {
        TCrawlerMatcher matcher(list);
        int crawlers = 0;
        for (int i = 0; i < 20000; ++i) {
            std::string agent;
            for (auto n = random() % 6; n > 0; --n)
                agent += pieces[random() % pieces.size()];
            SCOPED_TRACE(agent);
            ASSERT_EQ(matcher.IsCrawler(agent), IsSpiderIn(list, agent));
            crawlers += IsSpiderIn(list, agent) ? 1 : 0;
        }
        EXPECT_GT(crawlers, 100); // both answers occur often
        EXPECT_LT(crawlers, 19900);
    }
}

TEST(IPv4Test, IsValidIPWantsFourIntegersFrom0To255)
{
    struct TCase {
        std::string_view Text;
        bool Expected;
    };
    const TCase cases[] = {
        {"192.168.0.1"sv, true},
        {"0.0.0.0"sv, true},
        {"255.255.255.255"sv, true},
        {"010.001.000.009"sv, true},
        {"256.1.1.1"sv, false},
        {"1.2.3.300"sv, false},
        {"1.256.3.4"sv, false},
        {"1.2.3"sv, false},
        {"1.2.3.4.5"sv, false},
        {"1..2.3"sv, false},
        {"1.2.3."sv, false},
        {".1.2.3"sv, false},
        {"..."sv, false},
        {""sv, false},
        {"1.2.3.A"sv, false},
        {"-1.2.3.4"sv, false},
        {"4294967297.0.0.1"sv, false},
        {"1.2.3.4 "sv, false},
        // Each part is read as any integer is: blanks first, a sign and hex forms are allowed.
        {" 1.2.3.4"sv, true},
        {"1. 2.3.4"sv, true},
        {"+1.2.3.4"sv, true},
        {"-0.0.0.0"sv, true},
        {"$A.1.1.1"sv, true},
        {"0xFF.0.0.x1"sv, true},
        {"$100.0.0.0"sv, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Text=\"" << c.Text << "\"");
        EXPECT_EQ(IsValidIP(c.Text), c.Expected);
    }
}

} // namespace
