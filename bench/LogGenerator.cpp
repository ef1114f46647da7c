// SPDX-License-Identifier: MIT
#include "LogGenerator.h"

#include "LogVocabulary.h"
#include "RequestTemplates.h"

#include <algorithm>
#include <chrono>

namespace {

// Builds a synthetic IIS log piece by piece from one seeded random sequence. The constructor draws
// the pools of clients and works out the hourly pace; after that Fill calls WritePiece until the
// buffer or the size limit is reached. A piece is one data line, preceded by a header block when a
// new block starts. Each line begins with DrawRequest, whose client, kind, method and status steer
// the fields written after it. All draws share FRandom, so adding, dropping or reordering one
// changes the bytes that follow.
constexpr std::string_view SoftwareLine = "#Software: Microsoft Internet Information Services 10.0";
constexpr std::string_view VersionLine = "#Version: 1.0";
// The default field set of IIS 7 and later, and the set after an administrator ticked
// host, cookie and the byte counts (IIS keeps its own order whatever is ticked).
constexpr std::string_view DefaultFieldsLine =
    "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) "
    "cs(Referer) sc-status sc-substatus sc-win32-status time-taken";
// WriteDataLine must keep to this order: it writes the cookie, the host and the two byte counts
// only when FRichFields is set, at the places named here.
constexpr std::string_view RichFieldsLine =
    "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) "
    "cs(Cookie) cs(Referer) cs-host sc-status sc-substatus sc-win32-status sc-bytes cs-bytes time-taken";
constexpr std::string_view ServerAddress = "10.0.0.21";
constexpr std::string_view SiteUrl = "https://www.example.com";

constexpr std::uint32_t MillisecondsPerHour = 3'600'000;
constexpr std::uint32_t MillisecondsPerDay = 24 * MillisecondsPerHour;
// Target for a whole day, one line per 270 ms on average; the constructor spreads it over the
// hours by HourlyTraffic.
constexpr std::uint32_t LinesPerDay = 320'000;
// Relative traffic per hour of the day: quiet nights, busy mornings and evenings.
constexpr std::array<std::uint32_t, 24> HourlyTraffic = {30, 22, 16, 12, 10, 10, 14, 24, 40, 55, 62, 64,
                                                          60, 62, 64, 62, 58, 54, 52, 56, 60, 58, 50, 40};

constexpr std::size_t BrowserClientCount = 4000;
constexpr std::size_t AddressesPerCrawler = 16;
// Bytes of an average data line, used only to place the server restarts of small logs.
constexpr std::uint64_t TypicalLineBytes = 235;
// Bounds, in data lines, for FBlockLength. A log of 100,000,000 bytes gives 100,000,000 / 235 / 4
// = 106,382, which stands; one of 500,000 bytes gives 531 and is raised to 1,000.
constexpr std::uint64_t LongestBlock = 200'000;
constexpr std::uint64_t ShortestBlock = 1'000;

// Per mille shares of the request mix.
constexpr std::uint32_t CrawlerShare = 100;
constexpr std::uint32_t ChineseStemShare = 5;
// Applies only to browser requests that are not a POST, so the share of all requests is a little
// lower: 0.9 * 0.95 * 6, about 5 per mille.
constexpr std::uint32_t ProbeShare = 6;

// Picks one template by weight and writes it, digits filled in.
void PutTemplate(TTextCursor& Out, TRandom& Random, const TTemplateSet& Set)
{
    // The weights cut the range below TotalWeight into consecutive runs. With weights 5, 3 and 2,
    // a pick of 6 passes the first, becomes 1 and lands on the second. The last template is the
    // fallback if the weights add up to less than TotalWeight.
    std::uint32_t pick = Random.Below(Set.TotalWeight);
    const TRequestTemplate* chosen = &Set.Templates.back();
    for (const TRequestTemplate& item : Set.Templates) {
        if (pick < item.Weight) {
            chosen = &item;
            break;
        }
        pick -= item.Weight;
    }
    std::string_view text = chosen->Text;
    while (!text.empty()) {
        // '#' becomes any digit and '@' one from 1 to 9, so "@##" can give 407 but not 047. With
        // no hole left, substr(0, npos) is the whole rest, which is why the text is written before
        // the test.
        const std::size_t hole = text.find_first_of("#@");
        Out.Put(text.substr(0, hole));
        if (hole == std::string_view::npos)
            break;
        Out.Put(static_cast<char>(text[hole] == '#' ? '0' + Random.Below(10) : '1' + Random.Below(9)));
        text.remove_prefix(hole + 1);
    }
}

// Used in static_asserts, because DrawShare would not notice a wrong sum: a shortfall would go to
// the last index and an excess would cut off the last shares.
template <std::size_t N>
constexpr bool IsPerMille(const std::array<std::uint32_t, N>& Shares)
{
    std::uint32_t sum = 0;
    for (const std::uint32_t share : Shares)
        sum += share;
    return sum == 1000;
}

// Draws from Shares (per mille, summing to 1000) and gives the index drawn.
template <std::size_t N>
std::size_t DrawShare(TRandom& Random, const std::array<std::uint32_t, N>& Shares)
{
    // With shares 440, 460, 40 and 60, a pick of 905 drops to 465, then to 5, and 5 < 40 gives
    // index 2. The subtraction cannot wrap, since it is reached only when pick is at least the
    // share.
    std::uint32_t pick = Random.Below(1000);
    for (std::size_t i = 0; i < N; ++i) {
        if (pick < Shares[i])
            return i;
        pick -= Shares[i];
    }
    return N - 1;
}

// Each draw is a statement of its own: the operands of '+' may be evaluated in any order,
// and the output must not depend on the compiler.
std::string RandomAddress(TRandom& Random)
{
    std::uint32_t octets[4] = {};
    // First octets that hold private or loopback ranges are redrawn, so an address may use more
    // than four draws.
    do
        octets[0] = Random.Between(1, 223);
    while (octets[0] == 10 || octets[0] == 127 || octets[0] == 172 || octets[0] == 192);
    octets[1] = Random.Below(256);
    octets[2] = Random.Below(256);
    octets[3] = Random.Between(1, 254);
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) +
           '.' + std::to_string(octets[3]);
}

std::string RandomCookie(TRandom& Random)
{
    static constexpr std::string_view SessionLetters = "abcdefghijklmnopqrstuvwxyz012345";
    std::string cookie = "ASP.NET_SessionId=";
    for (int i = 0; i < 24; ++i)
        cookie += SessionLetters[Random.Below(static_cast<std::uint32_t>(SessionLetters.size()))];
    if (Random.Chance(400)) {
        // Both numbers are drawn into variables first, for the reason given at RandomAddress:
        // inside one chain of '+' their order would not be fixed.
        const std::uint32_t client = Random.Between(100'000'000, 2'147'483'647);
        const std::uint32_t firstVisit = Random.Between(1'700'000'000, 1'772'000'000);
        cookie += ";+_ga=GA1.2." + std::to_string(client) + '.' + std::to_string(firstVisit);
    }
    return cookie;
}

// Whether Agent is one of the image crawlers, which mostly fetch resources.
bool IsImageCrawler(std::string_view Agent)
{
    return Agent.find("Image") != std::string_view::npos || Agent.find("image") != std::string_view::npos;
}

} // namespace

// Draws the client pools once. They are not changed afterwards, so the TClient pointers in a
// TRequest stay valid while a line is written.
TLogGenerator::TLogGenerator(const TLogGeneratorOptions& Options) : FOptions(Options), FRandom(Options.Seed)
{
    const auto agents = BrowserAgents();
    const auto agentCount = static_cast<std::uint32_t>(agents.size());
    FBrowsers.reserve(BrowserClientCount);
    // The two agent draws below may share one expression: they are alike, and the smaller is the
    // same whichever is evaluated first.
    for (std::size_t i = 0; i < BrowserClientCount; ++i) {
        TClient client;
        client.Address = RandomAddress(FRandom);
        // The smaller of two draws: the browsers listed first are the common ones.
        client.Agent = agents[std::min(FRandom.Below(agentCount), FRandom.Below(agentCount))];
        client.Cookie = FRandom.Chance(600) ? RandomCookie(FRandom) : "-";
        FBrowsers.push_back(std::move(client));
    }
    for (const TCrawler& crawler : Crawlers()) {
        // Appended in the order of Crawlers(), because DrawRequest uses one index for both lists.
        std::vector<TClient>& clients = FCrawlerClients.emplace_back();
        for (std::size_t i = 0; i < AddressesPerCrawler; ++i)
            clients.push_back({std::string(crawler.Network) + std::to_string(FRandom.Between(1, 254)),
                               crawler.Agent, "-", true});
        FCrawlerWeightSum += crawler.Weight;
    }

    std::uint32_t trafficSum = 0;
    for (const std::uint32_t traffic : HourlyTraffic)
        trafficSum += traffic;
    for (std::size_t hour = 0; hour < 24; ++hour) {
        // HourlyTraffic adds up to 1035, so hour 0 with 30 gets 320,000 * 30 / 1035 = 9,275 lines
        // and a mean gap of 3,600,000 / 9,275 = 388 ms. The max below keeps an hour with no lines
        // from dividing by zero.
        const std::uint64_t linesThisHour = std::uint64_t{LinesPerDay} * HourlyTraffic[hour] / trafficSum;
        FMeanGap[hour] =
            static_cast<std::uint32_t>(MillisecondsPerHour / std::max<std::uint64_t>(linesThisHour, 1));
    }
    // NormalizeClock rewrites the date only when a day ends, so the first one has to be set here.
    SetDateText();

    // Big logs restart every LongestBlock lines; small ones still get a few blocks, so that
    // a reader of any generated log meets a second field set.
    FBlockLength = std::clamp(Options.SizeBytes / TypicalLineBytes / 4, ShortestBlock, LongestBlock);
}

std::size_t TLogGenerator::Fill(char* Buffer, std::size_t Capacity)
{
    char* at = Buffer;
    const char* const end = Buffer + Capacity;
    // WritePiece is not told where the buffer ends, so a piece is started only while MaxPieceBytes
    // are free. A smaller Capacity writes nothing and returns 0, the same value as a finished log.
    while (!FComplete && static_cast<std::size_t>(end - at) >= MaxPieceBytes) {
        // WritePiece counts a header block at once; the old count is kept in case the piece does
        // not fit.
        const std::uint64_t blocks = FHeaderBlocks;
        char* const next = WritePiece(at);
        const auto size = static_cast<std::uint64_t>(next - at);
        if (FBytesWritten + size > FOptions.SizeBytes) {
            // The piece does not fit: the log ends before it, and so does the count.
            FComplete = true;
            FHeaderBlocks = blocks;
            break;
        }
        FBytesWritten += size;
        ++FDataLines;
        at = next;
    }
    return static_cast<std::size_t>(at - Buffer);
}

std::string TLogGenerator::SampleUserAgent() { return std::string(DrawRequest().Client->Agent); }

std::string TLogGenerator::SampleUriStem()
{
    char buffer[MaxPieceBytes];
    TTextCursor out(buffer);
    PutTarget(out, DrawRequest());
    const std::string_view target(buffer, static_cast<std::size_t>(out.At() - buffer));
    // The target is the stem, a blank and the query; the stem ends at the first blank.
    return std::string(target.substr(0, target.find(' ')));
}

std::string TLogGenerator::SampleChineseUriStem()
{
    char buffer[MaxPieceBytes];
    TTextCursor out(buffer);
    // Relies on Page, Resource, Media and Other being the first four values of TKind, the only
    // kinds DrawRequest marks as Chinese.
    PutChineseStem(out, static_cast<TKind>(FRandom.Below(4)));
    return std::string(buffer, static_cast<std::size_t>(out.At() - buffer));
}

// Starts a block if the last one is used up, then writes one data line and moves the clock. The
// line is written before the clock moves, so the first line of a block bears the same time as its
// #Date.
char* TLogGenerator::WritePiece(char* At)
{
    char* at = At;
    if (FLinesLeftInBlock == 0) {
        if (FHeaderBlocks > 0)
            FMillisecond += FRandom.Between(5'000, 90'000); // the server takes a while to restart
        // The pause may have crossed midnight, and the header prints the clock next.
        NormalizeClock();
        // Every eighth block from the second on logs the larger field set (an administrator
        // tried more fields for a while).
        FRichFields = FHeaderBlocks % 8 == 1;
        at = WriteHeaderBlock(at);
        ++FHeaderBlocks;
        // Varies the block by about a tenth either way: a length of 1,000 gives 900 + 0..200
        // lines. The result is never 0 thanks to ShortestBlock, so the decrement below cannot
        // wrap.
        const auto spread = static_cast<std::uint32_t>(FBlockLength / 5 + 1);
        FLinesLeftInBlock = FBlockLength - FBlockLength / 10 + FRandom.Below(spread);
    }
    --FLinesLeftInBlock;
    at = WriteDataLine(at);
    AdvanceClock();
    return at;
}

char* TLogGenerator::WriteHeaderBlock(char* At)
{
    TTextCursor out(At);
    out.Put(SoftwareLine);
    EndLine(out);
    out.Put(VersionLine);
    EndLine(out);
    out.Put("#Date: ");
    PutDateTime(out);
    EndLine(out);
    out.Put(FRichFields ? RichFieldsLine : DefaultFieldsLine);
    EndLine(out);
    return out.At();
}

char* TLogGenerator::WriteDataLine(char* At)
{
    const TRequest request = DrawRequest();
    const TClient& client = *request.Client;
    TTextCursor out(At);
    PutDateTime(out);
    out.Put(' ');
    out.Put(ServerAddress);
    out.Put(' ');
    out.Put(request.Method);
    out.Put(' ');
    PutTarget(out, request);
    // These strings carry their own blanks and also the "-" of cs-username.
    out.Put(FRandom.Chance(client.Crawler ? 900 : 750) ? " 443 - " : " 80 - ");
    out.Put(client.Address);
    out.Put(' ');
    out.Put(client.Agent);
    out.Put(' ');
    if (FRichFields) {
        out.Put(client.Cookie);
        out.Put(' ');
    }
    PutReferer(out, request);
    out.Put(' ');
    if (FRichFields) {
        const std::uint32_t host = FRandom.Below(100);
        out.Put(host < 92 ? "www.example.com " : host < 98 ? "example.com " : "m.example.com ");
    }
    out.PutNumber(request.Status);
    // IIS logs the Windows error of a missing file (2) with a 404.
    out.Put(request.Status == 404 ? " 0 2 " : " 0 0 ");
    if (FRichFields) {
        PutResponseBytes(out, request);
        out.Put(' ');
        const bool post = request.Method == "POST";
        // A cookie of one character is the "-" of a client that sends none. Others add a flat 110
        // bytes, whatever their real length.
        const std::uint32_t cookieBytes = client.Cookie.size() > 1 ? 110 : 0;
        out.PutNumber(FRandom.Between(post ? 900 : 280, post ? 6000 : 900) + cookieBytes);
        out.Put(' ');
    }
    out.PutNumber(DrawTimeTaken(request));
    EndLine(out);
    return out.At();
}

void TLogGenerator::PutDateTime(TTextCursor& Out)
{
    Out.Put(std::string_view(FDateText.data(), FDateText.size()));
    Out.Put(' ');
    // The fraction is dropped: 45,296,789 ms is 45,296 s and prints as 12:34:56. FMillisecond must
    // lie within the day here, or the hour would pass 23.
    const std::uint32_t seconds = FMillisecond / 1000;
    Out.PutTwoDigits(seconds / 3600);
    Out.Put(':');
    Out.PutTwoDigits(seconds / 60 % 60);
    Out.Put(':');
    Out.PutTwoDigits(seconds % 60);
}

void TLogGenerator::AdvanceClock()
{
    // Draws evenly from 0 to twice the mean gap, which keeps the mean: 0 to 776 ms for a gap of
    // 388. The index stays below 24 because NormalizeClock has run after each earlier change.
    FMillisecond += FRandom.Below(2 * FMeanGap[FMillisecond / MillisecondsPerHour] + 1);
    NormalizeClock();
}

void TLogGenerator::NormalizeClock()
{
    while (FMillisecond >= MillisecondsPerDay) {
        FMillisecond -= MillisecondsPerDay;
        ++FDay;
        SetDateText();
    }
}

void TLogGenerator::SetDateText()
{
    using namespace std::chrono;
    // Adding days to a sys_days lets chrono handle the month lengths: FDay 31 gives 2026-04-01.
    // The text fills the ten characters of FDateText exactly.
    const year_month_day date{sys_days{year{2026} / March / 1} + days{FDay}};
    TTextCursor out(FDateText.data());
    out.PutNumber(static_cast<std::uint64_t>(static_cast<int>(date.year())));
    out.Put('-');
    out.PutTwoDigits(static_cast<unsigned>(date.month()));
    out.Put('-');
    out.PutTwoDigits(static_cast<unsigned>(date.day()));
}

// Decides client, method, kind and status in that order, since each later choice may depend on an
// earlier one.
TLogGenerator::TRequest TLogGenerator::DrawRequest()
{
    TRequest request;
    if (FRandom.Chance(CrawlerShare)) {
        // The loop has no bound of its own; it ends because pick is below the sum of the weights.
        // A pick of 40 passes 26 and 12, leaving 2, and stops at the third crawler.
        std::uint32_t pick = FRandom.Below(FCrawlerWeightSum);
        std::size_t crawler = 0;
        while (pick >= Crawlers()[crawler].Weight)
            pick -= Crawlers()[crawler++].Weight;
        const std::vector<TClient>& clients = FCrawlerClients[crawler];
        request.Client = &clients[FRandom.Below(static_cast<std::uint32_t>(clients.size()))];
        request.Method = FRandom.Chance(30) ? "HEAD" : "GET";
        if (IsImageCrawler(request.Client->Agent)) {
            request.Kind = FRandom.Chance(850) ? TKind::Resource : TKind::Page;
        } else {
            static constexpr std::array<std::uint32_t, 5> shares = {800, 90, 20, 30, 60};
            static_assert(IsPerMille(shares));
            // A table is needed because Post and Probe lie between Other and CrawlerExtra in
            // TKind, so the drawn index is not the kind.
            static constexpr std::array<TKind, 5> kinds = {TKind::Page, TKind::Resource, TKind::Media,
                                                           TKind::Other, TKind::CrawlerExtra};
            request.Kind = kinds[DrawShare(FRandom, shares)];
        }
    } else {
        request.Client = &FBrowsers[FRandom.Skewed(FBrowsers.size())];
        const std::uint32_t method = FRandom.Below(1000);
        request.Method = method < 50 ? "POST" : method < 60 ? "HEAD" : "GET";
        if (request.Method == "POST") {
            request.Kind = TKind::Post;
        } else if (FRandom.Chance(ProbeShare)) {
            request.Kind = TKind::Probe;
        } else {
            static constexpr std::array<std::uint32_t, 4> shares = {440, 460, 40, 60};
            static_assert(IsPerMille(shares));
            // Here the index is the kind itself: the shares follow the order Page, Resource,
            // Media, Other.
            request.Kind = static_cast<TKind>(DrawShare(FRandom, shares));
        }
    }
    // The chance is drawn first, so every request spends this draw whatever its kind.
    request.Chinese = FRandom.Chance(ChineseStemShare) && request.Kind <= TKind::Other;

    // Statuses per kind, per mille: 200, 304, 301, 404, 500.
    static constexpr std::array<std::uint32_t, 5> StatusCodes = {200, 304, 301, 404, 500};
    // Rows follow the order of TKind and columns that of StatusCodes; a new kind needs a row at
    // its own place.
    static constexpr std::array<std::array<std::uint32_t, 5>, 7> StatusShares = {{
        {890, 30, 40, 25, 15},  // page
        {830, 145, 0, 24, 1},   // resource
        {905, 40, 0, 45, 10},   // media
        {890, 0, 10, 80, 20},   // other
        {950, 0, 0, 0, 50},     // post (a 500 when the handler throws)
        {0, 0, 0, 1000, 0},     // probe
        {750, 120, 0, 130, 0},  // crawler extra: robots.txt and sitemaps
    }};
    static_assert(std::all_of(StatusShares.begin(), StatusShares.end(),
                              [](const auto& Shares) { return IsPerMille(Shares); }));
    request.Status = StatusCodes[DrawShare(FRandom, StatusShares[static_cast<std::size_t>(request.Kind)])];
    return request;
}

void TLogGenerator::PutTarget(TTextCursor& Out, const TRequest& Request)
{
    // A Chinese stem never has a query, hence the fixed "-".
    if (Request.Chinese) {
        PutChineseStem(Out, Request.Kind);
        Out.Put(" -");
        return;
    }
    switch (Request.Kind) {
    case TKind::Page:
        PutTemplate(Out, FRandom, PageTemplates());
        break;
    case TKind::Resource:
        PutTemplate(Out, FRandom, ResourceTemplates());
        break;
    case TKind::Media:
        PutTemplate(Out, FRandom, MediaTemplates());
        break;
    case TKind::Other:
        PutTemplate(Out, FRandom, OtherTemplates());
        break;
    case TKind::Post:
        PutTemplate(Out, FRandom, PostTemplates());
        break;
    case TKind::Probe:
        PutTemplate(Out, FRandom, ProbeTemplates());
        break;
    case TKind::CrawlerExtra:
        PutTemplate(Out, FRandom, CrawlerExtraTemplates());
        break;
    }
}

void TLogGenerator::PutChineseStem(TTextCursor& Out, TKind Kind)
{
    const bool gbk = FOptions.Encoding == TGeneratedEncoding::Gb18030;
    const auto word = [gbk](std::span<const TChineseWord> Words, std::uint32_t Index) {
        return gbk ? Words[Index].Gbk : Words[Index].Utf8;
    };
    const auto folders = ChineseFolders();
    const auto names = ChineseNames();
    const auto folderCount = static_cast<std::uint32_t>(folders.size());
    Out.Put('/');
    Out.Put(word(folders, FRandom.Below(folderCount)));
    Out.Put('/');
    if (FRandom.Chance(500)) {
        Out.Put(word(folders, FRandom.Below(folderCount)));
        Out.Put('/');
    }
    static constexpr std::array<std::string_view, 4> PageEnds = {".html", ".aspx", ".htm", ".html"};
    static constexpr std::array<std::string_view, 4> ResourceEnds = {".jpg", ".png", ".gif", ".JPG"};
    static constexpr std::array<std::string_view, 4> MediaEnds = {".pdf", ".doc", ".zip", ".mp4"};
    // Drawn before the switch, so a directory spends this draw too although it has no ending.
    const std::uint32_t end = FRandom.Below(4);
    switch (Kind) {
    case TKind::Resource:
        Out.Put(word(names, FRandom.Below(static_cast<std::uint32_t>(names.size()))));
        Out.PutNumber(FRandom.Between(1, 40));
        Out.Put(ResourceEnds[end]);
        break;
    case TKind::Media:
        Out.Put(word(names, FRandom.Below(static_cast<std::uint32_t>(names.size()))));
        Out.Put(MediaEnds[end]);
        break;
    case TKind::Other:
        break; // a directory: the folder path alone
    default:
        Out.Put(word(names, FRandom.Below(static_cast<std::uint32_t>(names.size()))));
        Out.Put(PageEnds[end]);
        break;
    }
}

void TLogGenerator::PutReferer(TTextCursor& Out, const TRequest& Request)
{
    std::uint32_t internal = 0; // per mille of referers from the site itself
    std::uint32_t search = 0;   // per mille from a search engine
    // Treating every request of a crawler as CrawlerExtra leaves both shares at 0, so the referer
    // is "-" whatever the kind.
    switch (Request.Client->Crawler ? TKind::CrawlerExtra : Request.Kind) {
    case TKind::Page:
        internal = 400;
        search = 150;
        break;
    case TKind::Resource:
        internal = 750;
        break;
    case TKind::Media:
        internal = 800;
        search = 50;
        break;
    case TKind::Other:
    case TKind::Post:
        internal = 700;
        break;
    case TKind::Probe:
    case TKind::CrawlerExtra:
        break; // crawlers and scanners send none
    }
    // For a page, a pick below 400 gives a page of the site, 400 to 549 a search engine, and the
    // rest "-".
    const std::uint32_t pick = FRandom.Below(1000);
    if (pick < internal) {
        // A page of the site as a browser sends it: the query joined by '?'.
        Out.Put(SiteUrl);
        char* const begin = Out.At();
        PutTemplate(Out, FRandom, PageTemplates());
        const std::string_view target(begin, static_cast<std::size_t>(Out.At() - begin));
        // The page was written straight into the line as stem, blank and query, and is now turned
        // into a URL in place: "/a.htm -" is cut back to "/a.htm", and "/a.htm id=7" becomes
        // "/a.htm?id=7". Each page template must hold a blank, or substr would throw.
        const std::size_t blank = target.find(' ');
        if (target.substr(blank) == " -")
            Out = TTextCursor(begin + blank);
        else
            begin[blank] = '?';
    } else if (pick < internal + search) {
        PutTemplate(Out, FRandom, SearchReferers());
    } else {
        Out.Put('-');
    }
}

void TLogGenerator::PutResponseBytes(TTextCursor& Out, const TRequest& Request)
{
    std::uint64_t bytes = 0;
    // Powers of u favour small sizes with a long tail. For u = 0.5 a resource gets 300 + 31,250
    // bytes and a page 3,000 + 30,000. The draw is spent even where a status sets the range.
    const double u = FRandom.Unit();
    switch (Request.Status) {
    case 304:
        bytes = FRandom.Between(170, 260);
        break;
    case 301:
        bytes = FRandom.Between(150, 190);
        break;
    case 404:
        bytes = FRandom.Between(1163, 1245);
        break;
    case 500:
        bytes = FRandom.Between(3190, 3420);
        break;
    default:
        if (Request.Method == "HEAD")
            bytes = FRandom.Between(150, 400);
        else if (Request.Kind == TKind::Resource)
            bytes = 300 + static_cast<std::uint64_t>(u * u * u * 250'000);
        else if (Request.Kind == TKind::Media)
            bytes = 50'000 + static_cast<std::uint64_t>(u * u * 50'000'000);
        else if (Request.Kind == TKind::Page)
            bytes = 3'000 + static_cast<std::uint64_t>(u * u * 120'000);
        else
            bytes = FRandom.Between(200, 8'000);
        break;
    }
    Out.PutNumber(bytes);
}

std::uint32_t TLogGenerator::DrawTimeTaken(const TRequest& Request)
{
    // Answers without a body are quick and return before u is drawn.
    if (Request.Status == 304 || Request.Status == 301)
        return FRandom.Below(16);
    const double u = FRandom.Unit();
    switch (Request.Kind) {
    case TKind::Resource:
        return static_cast<std::uint32_t>(u * u * u * 400);
    case TKind::Media:
        return 50 + static_cast<std::uint32_t>(u * u * 4950);
    case TKind::Probe:
        return FRandom.Below(20);
    default:
        return 15 + static_cast<std::uint32_t>(u * u * u * 4985);
    }
}

// The line ending counts towards SizeBytes, so Crlf can change how many lines fit.
void TLogGenerator::EndLine(TTextCursor& Out) { Out.Put(FOptions.Crlf ? std::string_view("\r\n") : "\n"); }
