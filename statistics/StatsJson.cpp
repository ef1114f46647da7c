// SPDX-License-Identifier: MIT
#include "StatsJson.h"

#include "text/LogDateTime.h"
#include "text/Utf8Text.h"

#include <cstdio>

namespace {

// A JSON string of UTF-8 text: quotes, backslashes and control bytes escaped.
std::string Quoted(std::string_view Text)
{
    std::string out = "\"";
    for (const char ch : Text) {
        // The cast keeps bytes of 0x80 and up, which make up multi-byte UTF-8 characters, from
        // comparing as negative where char is signed. Without it they would pass the test for
        // control bytes below and be escaped one by one.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// Value has to be finite, since printf would write nan or inf, which JSON has no number for. Text
// past 63 characters is cut off by snprintf.
std::string Fixed(double Value, int Decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
    return text;
}

std::string Share(double Value) { return Fixed(Value, 6); }

// Appends members to a string the caller owns, which must outlive the object. The braces are the
// caller's: StatisticsJson opens with one before the first Field and adds the other on return.
class TJsonObject {
public:
    explicit TJsonObject(std::string& Out) : FOut(Out) {}

    // Key is quoted here, but Value goes in verbatim, so it must already be JSON: a number, null,
    // a quoted text or a nested array or object.
    void Field(std::string_view Key, const std::string& Value)
    {
        // The separator goes before a member rather than after it, so that the last one leaves no
        // trailing comma whichever figures are left out.
        FOut += FFirst ? "\n  " : ",\n  ";
        FFirst = false;
        FOut += Quoted(Key);
        FOut += ": ";
        FOut += Value;
    }

private:
    std::string& FOut;
    bool FFirst = true;
};

// An empty list gives [] on one line. Agents adds the crawler flag to every entry, false included.
std::string TopList(const std::vector<TTopEntry>& Entries, bool Agents)
{
    std::string out = "[";
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TTopEntry& entry = Entries[i];
        out += i == 0 ? "\n    {" : ",\n    {";
        // Decoding comes before quoting, because Quoted passes bytes from 0x80 up unchanged and
        // they must be UTF-8 by then.
        out += "\"value\": " + Quoted(LogTextToUtf8(entry.Value, entry.Encoding));
        out += ", \"hits\": " + std::to_string(entry.Hits);
        out += ", \"share\": " + Share(entry.Share);
        // An entry without this figure, or without a mean time below, omits the member instead of
        // showing null as the top-level figures do.
        if (entry.BytesSent)
            out += ", \"bytes_sent\": " + std::to_string(*entry.BytesSent);
        if (entry.MeanTimeTaken)
            out += ", \"mean_time_taken_ms\": " + Fixed(*entry.MeanTimeTaken, 2);
        if (Agents)
            out += std::string(", \"crawler\": ") + (entry.Crawler ? "true" : "false");
        if (entry.AtLeast)
            out += ", \"at_least\": true";
        out += "}";
    }
    return out + (Entries.empty() ? "]" : "\n  ]");
}

} // namespace

std::string StatisticsJson(const TLogStatistics& Stats)
{
    std::string out = "{";
    TJsonObject object(out);
    object.Field("shown", std::to_string(Stats.Shown));
    object.Field("total", std::to_string(Stats.Total));
    // A figure the log declares the columns of but no shown record has a value for is null.
    const auto orNull = [](bool Has, const auto& Make) { return Has ? std::string(Make()) : std::string("null"); };
    // A key found in LeftOut gets no member of its own; it is named under left_out at the end
    // instead.
    const auto declared = [&](std::string_view Key) {
        for (const TLeftOutFigure& left : Stats.LeftOut)
            if (left.Figure == Key)
                return false;
        return true;
    };
    if (declared(StatsKey::TimeSpan))
        object.Field(StatsKey::TimeSpan, orNull(Stats.Span.has_value(), [&] {
                         // Runs only when orNull found a value, so Span can be dereferenced here.
                         // A first and last time that are equal give 0 seconds.
                         return "{\"first\": " + Quoted(FormatLogTime(Stats.Span->First)) +
                                ", \"last\": " + Quoted(FormatLogTime(Stats.Span->Last)) +
                                ", \"seconds\": " + std::to_string(Stats.Span->Last - Stats.Span->First) + "}";
                     }));
    // Value is generic so that optionals of different integer types can share this helper.
    const auto number = [&](std::string_view Key, const auto& Value) {
        if (declared(Key))
            object.Field(Key, orNull(Value.has_value(), [&] { return std::to_string(*Value); }));
    };
    const auto share = [&](std::string_view Key, const std::optional<double>& Value) {
        if (declared(Key))
            object.Field(Key, orNull(Value.has_value(), [&] { return Share(*Value); }));
    };
    // The order of these calls is the order of the members in the output.
    number(StatsKey::UniqueVisitors, Stats.UniqueVisitors);
    number(StatsKey::DistinctUris, Stats.DistinctUris);
    number(StatsKey::BytesSent, Stats.BytesSent);
    share(StatsKey::ClientErrorShare, Stats.ClientErrorShare);
    share(StatsKey::ServerErrorShare, Stats.ServerErrorShare);
    share(StatsKey::CrawlerShare, Stats.CrawlerShare);
    if (declared(StatsKey::TimeTaken))
        object.Field(StatsKey::TimeTaken, orNull(Stats.TimeTaken.has_value(), [&] {
                         const TTimeTakenFigures& t = *Stats.TimeTaken;
                         return "{\"median\": " + std::to_string(t.Median) + ", \"p95\": " + std::to_string(t.P95) +
                                ", \"p99\": " + std::to_string(t.P99) + ", \"max\": " + std::to_string(t.Max) + "}";
                     }));
    if (declared(StatsKey::RequestsOverTime))
        object.Field(StatsKey::RequestsOverTime, orNull(Stats.RequestsOverTime.has_value(), [&] {
                         const TRequestsOverTime& r = *Stats.RequestsOverTime;
                         std::string bars = "{\"bucket\": " + Quoted(BucketName(r.Size)) + ", \"bars\": [";
                         for (std::size_t i = 0; i < r.Buckets.size(); ++i) {
                             const TTimeBucket& b = r.Buckets[i];
                             bars += (i == 0 ? "\n    {\"start\": " : ",\n    {\"start\": ") +
                                     Quoted(FormatLogTime(b.Start));
                             // These names are matched to b.Hits by position, so they must follow
                             // the order of the status classes and number at least
                             // StatusClassCount. A class without requests is still written, as 0.
                             static constexpr const char* classes[] = {"2xx", "3xx", "4xx", "5xx", "other"};
                             for (std::size_t c = 0; c < StatusClassCount; ++c)
                                 bars += std::string(", \"") + classes[c] + "\": " + std::to_string(b.Hits[c]);
                             bars += "}";
                         }
                         return bars + "\n  ]}";
                     }));
    // Tested by its own optional rather than by declared: without a value the member is absent,
    // never null, and an empty list is written as []. Codes are quoted as text, since one such as
    // 0200 is not a valid JSON number.
    if (Stats.StatusCodes) {
        std::string codes = "[";
        for (std::size_t i = 0; i < Stats.StatusCodes->size(); ++i) {
            const TStatusCount& code = (*Stats.StatusCodes)[i];
            codes += (i == 0 ? "\n    {\"code\": " : ",\n    {\"code\": ") + Quoted(code.Code) +
                     ", \"hits\": " + std::to_string(code.Hits) + ", \"share\": " + Share(code.Share) + "}";
        }
        object.Field(StatsKey::StatusCodes, codes + (Stats.StatusCodes->empty() ? "]" : "\n  ]"));
    }
    // TopLists and Top run in parallel, so one index picks both the key and its list.
    for (std::size_t list = 0; list < TopListCount; ++list)
        if (Stats.Top[list])
            object.Field(StatsKey::TopLists[list], TopList(*Stats.Top[list], list == tlUserAgents));
    std::string records = "{";
    for (std::size_t i = 0; i < Stats.Records.size(); ++i)
        records += (i == 0 ? "" : ", ") + Quoted(Stats.Records[i].Figure) + ": " +
                   std::to_string(Stats.Records[i].Records);
    object.Field("records_per_figure", records + "}");
    if (!Stats.AtLeast.empty()) {
        std::string atLeast = "[";
        for (std::size_t i = 0; i < Stats.AtLeast.size(); ++i)
            atLeast += (i == 0 ? "" : ", ") + Quoted(Stats.AtLeast[i]);
        object.Field("at_least", atLeast + "]");
    }
    // Written even when nothing was left out, then as {}. A figure F that needs columns C appears
    // as "F": "not logged: C".
    std::string leftOut = "{";
    for (std::size_t i = 0; i < Stats.LeftOut.size(); ++i)
        leftOut += (i == 0 ? "" : ", ") + Quoted(Stats.LeftOut[i].Figure) + ": " +
                   Quoted("not logged: " + Stats.LeftOut[i].Columns);
    object.Field("left_out", leftOut + "}");
    return out + "\n}";
}
