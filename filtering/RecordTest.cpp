// SPDX-License-Identifier: MIT
#include "RecordTest.h"

#include "text/CaseFold.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The columns of the free-text search, in the order of the record text "|uri|query|...|".
constexpr std::array<int, 6> SearchedColumns = {colUriStem, colUriQuery, colUserAgent,
                                                colCookie,  colHost,     colReferer};

// Byte-for-byte equality written out: fields are a few bytes long and mostly differ in
// their first bytes, where a call to memcmp would cost more than the comparison.
bool SameBytes(std::string_view Field, std::string_view Keyword)
{
    if (Field.size() != Keyword.size())
        return false;
    for (std::size_t i = 0; i < Field.size(); ++i)
        if (Field[i] != Keyword[i])
            return false;
    return true;
}

bool EqualsInCapitals(std::string_view Field, std::string_view UpperKeyword)
{
    if (Field.size() != UpperKeyword.size())
        return false;
    for (std::size_t i = 0; i < Field.size(); ++i)
        if (AsciiUpper(Field[i]) != UpperKeyword[i])
            return false;
    return true;
}

int ColumnReadBy(TSearchKind Kind)
{
    switch (Kind) {
    case skStatus: return colStatus;
    case skDate: return colDate;
    case skTime: return colTime;
    case skMethod: return colMethod;
    case skIP: return colClientIP;
    case skKeyword: return colUriStem;
    case skNone: break;
    }
    return -1;
}

} // namespace

TRecordTest::TRecordTest(const TFilterSettings& Settings, const TSmartSearch& Search,
                         const std::uint8_t* CrawlerFlags, TTextEncoding Encoding)
    : FHideImage(Settings.HideImage), FOnlySpider(Settings.OnlySpider), FHideSpider(Settings.HideSpider),
      FKind(Search.Kind), FKeyword(Search.Keyword), FFinder(Search.Keyword, Encoding),
      FKeywordHasSeparator(Search.Keyword.find('|') != std::string::npos),
      FPrefetchColumn(ColumnReadBy(Search.Kind)), FCrawlerFlags(CrawlerFlags)
{
}

void TRecordTest::Prefetch(const TLogRecord& Record) const
{
    if (FPrefetchColumn < 0)
        return;
    const char* text = Record.Fields[FPrefetchColumn].data();
    __builtin_prefetch(text);
    if (FKind == skKeyword) // the six columns span most of a line
        for (int line = 1; line < 4; ++line)
            __builtin_prefetch(text + 64 * line);
}

bool TRecordTest::Passes(const TLogRecord& Record, std::int32_t Index)
{
    if (FHideImage && Record.Kind == rkResource)
        return false;
    if (FOnlySpider || FHideSpider) {
        const bool crawler = FCrawlerFlags[Index] != 0;
        if (FOnlySpider && !crawler)
            return false;
        if (FHideSpider && crawler)
            return false;
    }
    return FKind == skNone || KeywordMatches(Record);
}

bool TRecordTest::KeywordMatches(const TLogRecord& Record)
{
    switch (FKind) {
    case skNone: return true;
    case skStatus: return SameBytes(Record.Fields[colStatus], FKeyword);
    case skDate: return SameBytes(Record.Fields[colDate], FKeyword);
    case skTime: return SameBytes(Record.Fields[colTime], FKeyword);
    case skMethod: return EqualsInCapitals(Record.Fields[colMethod], FKeyword);
    case skIP: return SameBytes(Record.Fields[colClientIP], FKeyword);
    case skKeyword: return FreeTextMatches(Record);
    }
    return false;
}

// Without a "|" in the keyword a match cannot reach across a separator of the record text,
// so each column is searched where it lies. With one, the record text is put together.
bool TRecordTest::FreeTextMatches(const TLogRecord& Record)
{
    if (!FKeywordHasSeparator) {
        return std::any_of(SearchedColumns.begin(), SearchedColumns.end(),
                           [&](int Column) { return FFinder.FoundIn(Record.Fields[Column]); });
    }
    std::size_t length = SearchedColumns.size() + 1;
    for (const int column : SearchedColumns)
        length += Record.Fields[column].size();
    if (FRecordText.size() < length + TKeywordFinder::ReadPastEnd)
        FRecordText.resize(length + TKeywordFinder::ReadPastEnd);
    char* out = FRecordText.data();
    // Where the separators stand: in GB18030 no character reaches across one.
    std::array<std::size_t, SearchedColumns.size() + 1> separators{};
    std::size_t separator = 0;
    separators[separator++] = 0;
    *out++ = '|';
    for (const int column : SearchedColumns) {
        const std::string_view field = Record.Fields[column];
        if (!field.empty())
            std::memcpy(out, field.data(), field.size());
        out += field.size();
        separators[separator++] = static_cast<std::size_t>(out - FRecordText.data());
        *out++ = '|';
    }
    return FFinder.FoundIn(std::string_view(FRecordText.data(), length), separators);
}
