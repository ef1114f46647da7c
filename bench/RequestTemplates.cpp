// SPDX-License-Identifier: MIT
#include "RequestTemplates.h"

#include <array>

namespace {

// Keeps the weighted text templates that generated requests and referers come from, as arrays
// fixed at compile time. SumWeights adds up the weights of one array, a TTemplateSet joins a view
// of that array with the sum, and the accessors at the end hand the sets out by reference. The
// sets point into the arrays and copy nothing, so both need static storage. All of it is constant
// data without shared mutable state, so the accessors can be called in any order and from several
// threads.
template <std::size_t N>
constexpr std::uint32_t SumWeights(const std::array<TRequestTemplate, N>& Templates)
{
    // Unsigned addition wraps silently, even at compile time, so the weights of one list must stay
    // below 2^32 in sum. The largest list here adds up to 842.
    std::uint32_t sum = 0;
    for (const TRequestTemplate& item : Templates)
        sum += item.Weight;
    return sum;
}

// The weights add up to 777, so the article template with weight 100 stands for about 13% of page
// picks. Its "id=@####" gives ids from 10000 to 99999, that is 90000 URIs. A blank inside a query
// must be written as '+' or in percent form, because the one blank in a text ends the stem.
constexpr auto PageList = std::to_array<TRequestTemplate>({
    {60, "/ -"},
    {40, "/default.aspx -"},
    {15, "/index.html -"},
    {40, "/news/ -"},
    {12, "/news/international/ -"},
    {100, "/news/article.aspx id=@####"},
    {40, "/news/article.aspx id=@####&page=@"},
    {50, "/news/2026/02/0###.html -"},
    {60, "/news/2026/03/0###.html -"},
    {70, "/forum/viewthread.php tid=@#####&page=@"},
    {30, "/forum/viewthread.php tid=@#####"},
    {25, "/forum/forumdisplay.php fid=@#"},
    {10, "/forum/ -"},
    {40, "/products/detail.aspx id=@###"},
    {30, "/products/list.aspx cat=@#&page=@"},
    {15, "/products/ -"},
    {8, "/search.aspx q=iis+log+analyzer&type=all"},
    {6, "/search.aspx q=%E6%96%B0%E9%97%BB&page=@"},
    {6, "/search.aspx q=windows+server+2022"},
    {20, "/about/contact.html -"},
    {12, "/about/company.html -"},
    {10, "/about/ -"},
    {15, "/blog/iis-log-analysis.html -"},
    {12, "/blog/release-notes-2026.html -"},
    {10, "/blog/2026/03/##.php -"},
    {15, "/member/profile.php uid=@####"},
    {8, "/help/faq.htm -"},
    {8, "/login.aspx ReturnUrl=%2fmember%2fprofile.php"},
    {6, "/rss.xml -"},
    {4, "/Default.ASPX -"},
});

// The same stem may stand twice, with and without a version query, each with its own weight:
// site.css gets 50 + 30 of 842. The upper-case .JPG entry gives readers of the log an extension
// that differs in case alone.
constexpr auto ResourceList = std::to_array<TRequestTemplate>({
    {50, "/css/site.css v=20260301"},
    {30, "/css/site.css -"},
    {40, "/css/bootstrap.min.css -"},
    {15, "/css/print.css -"},
    {70, "/js/jquery-3.7.1.min.js -"},
    {40, "/js/app.js v=20260301"},
    {20, "/js/app.js -"},
    {45, "/js/analytics.js -"},
    {15, "/js/swiper-bundle.min.js -"},
    {40, "/favicon.ico -"},
    {50, "/images/logo.png -"},
    {15, "/images/icons/arrow.gif -"},
    {15, "/images/icons/new.gif -"},
    {10, "/images/icons/hot.gif -"},
    {10, "/images/icons/rss.gif -"},
    {8, "/images/icons/print.gif -"},
    {40, "/images/banner/@.jpg -"},
    {130, "/uploads/2026/03/@######.jpg -"},
    {50, "/uploads/2026/02/@######.jpg -"},
    {30, "/uploads/thumb/@#####.JPG -"},
    {60, "/images/news/@####.png -"},
    {20, "/images/products/@###_s.jpg -"},
    {15, "/images/products/@###_l.jpeg -"},
    {10, "/images/bg.bmp -"},
    {8, "/apple-touch-icon.png -"},
    {6, "/images/spacer.gif -"},
});

// One '@' gives nine names and "@#" gives ninety, so the setup files run from 1.4.10 to 1.4.99.
// The report has an entry with a page number too, which spreads one stem over several queries.
constexpr auto MediaList = std::to_array<TRequestTemplate>({
    {30, "/downloads/manual-v@.pdf -"},
    {20, "/downloads/report-2025.pdf -"},
    {15, "/downloads/report-2025.pdf page=@"},
    {20, "/files/setup-1.4.@#.zip -"},
    {10, "/files/setup-1.4.@#.exe -"},
    {25, "/video/intro.mp4 -"},
    {20, "/video/@###.mp4 -"},
    {6, "/files/price-list.xls -"},
    {6, "/files/application-form.doc -"},
    {4, "/media/theme.mp3 -"},
    {4, "/files/slides.ppt -"},
    {4, "/media/banner.swf -"},
});

// Placeholders also work in the middle of a long token, so the two .axd queries vary in a few
// digits and keep their length. Neither '#' nor '@' can stand for itself in a text.
constexpr auto OtherList = std::to_array<TRequestTemplate>({
    {30, "/api/v1/items page=@"},
    {20, "/api/v1/stats -"},
    {25, "/WebResource.axd d=pynGkmcFUV13He1Qd6_TZD8F2fDJVl0R2nkz@0Kx2YU1&t=638400000###000000"},
    {15, "/ScriptResource.axd d=NJmAwtEo3Ipnlaxl6CMhvh@##oIQ7BDM0lvvk2g1WWoxqFTL&t=ffffffffecf19f5c"},
    {10, "/signalr/negotiate clientProtocol=2.1&connectionData=%5B%7B%22name%22%3A%22hub%22%7D%5D"},
    {10, "/health -"},
    {5, "/news/archive/2026 -"},
    {5, "/.well-known/security.txt -"},
});

// The weights add up to 100, so they read as percentages. Some stems, such as /login.aspx, are in
// PageList too, which puts one stem under both methods.
constexpr auto PostList = std::to_array<TRequestTemplate>({
    {30, "/login.aspx -"},
    {25, "/api/v1/comments -"},
    {15, "/member/update.php -"},
    {10, "/search.aspx -"},
    {15, "/forum/post.php action=reply&tid=@#####"},
    {5, "/upload/image.ashx -"},
});

// Without placeholders these are eight fixed targets, however many requests are drawn. The weights
// add up to 86, which is fine because a share is relative to the sum.
constexpr auto ProbeList = std::to_array<TRequestTemplate>({
    {20, "/wp-login.php -"},
    {15, "/.env -"},
    {10, "/phpmyadmin/index.php -"},
    {10, "/admin/config.php.bak -"},
    {10, "/xmlrpc.php -"},
    {8, "/.git/config -"},
    {8, "/cgi-bin/luci/;stok=/locale form=country&operation=write"},
    {5, "/vendor/phpunit/phpunit/src/Util/PHP/eval-stdin.php -"},
});

constexpr auto CrawlerExtraList = std::to_array<TRequestTemplate>({
    {60, "/robots.txt -"},
    {30, "/sitemap.xml -"},
    {10, "/sitemap_news.xml -"},
});

// These are whole URLs, not a stem and a query, so they hold no blank. The placeholders work as
// they do in requests.
constexpr auto SearchList = std::to_array<TRequestTemplate>({
    {40, "https://www.google.com/"},
    {30, "https://www.baidu.com/link?url=Kj@Y2p#mA8rQx#LwZ3nV@eBfT#cHsU9dPo&wd=&eqid=e7b@##f0000#a2c4"},
    {15, "https://cn.bing.com/search?q=iis+log+viewer&form=QBLH"},
    {6, "https://www.sogou.com/link?url=hedJjaC291P#Bz@xqYVvW5dN"},
    {5, "https://yandex.ru/"},
    {4, "https://duckduckgo.com/"},
});

// The list and the SumWeights argument must name the same array: a sum taken from another list
// would shift the shares. A new entry in a list changes its sum by itself.
constexpr TTemplateSet PageSet = {PageList, SumWeights(PageList)};
constexpr TTemplateSet ResourceSet = {ResourceList, SumWeights(ResourceList)};
constexpr TTemplateSet MediaSet = {MediaList, SumWeights(MediaList)};
constexpr TTemplateSet OtherSet = {OtherList, SumWeights(OtherList)};
constexpr TTemplateSet PostSet = {PostList, SumWeights(PostList)};
constexpr TTemplateSet ProbeSet = {ProbeList, SumWeights(ProbeList)};
constexpr TTemplateSet CrawlerExtraSet = {CrawlerExtraList, SumWeights(CrawlerExtraList)};
constexpr TTemplateSet SearchSet = {SearchList, SumWeights(SearchList)};

} // namespace

// The reference stays valid for the whole run, and the set is ready even while other static
// objects are being initialised, since it is a compile-time constant.
const TTemplateSet& PageTemplates() { return PageSet; }

const TTemplateSet& ResourceTemplates() { return ResourceSet; }

const TTemplateSet& MediaTemplates() { return MediaSet; }

const TTemplateSet& OtherTemplates() { return OtherSet; }

const TTemplateSet& PostTemplates() { return PostSet; }

const TTemplateSet& ProbeTemplates() { return ProbeSet; }

const TTemplateSet& CrawlerExtraTemplates() { return CrawlerExtraSet; }

const TTemplateSet& SearchReferers() { return SearchSet; }
