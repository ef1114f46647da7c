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

bool EqualsInCapitals(std::string_view Field, std::string_view UpperKeyword)
{
    if (Field.size() != UpperKeyword.size())
        return false;
    for (std::size_t i = 0; i < Field.size(); ++i)
        if (AsciiUpper(Field[i]) != UpperKeyword[i])
            return false;
    return true;
}

} // namespace

TRecordTest::TRecordTest(const TFilterSettings& Settings, const TSmartSearch& Search,
                         const std::uint8_t* CrawlerFlags)
    : FHideImage(Settings.HideImage), FOnlySpider(Settings.OnlySpider), FHideSpider(Settings.HideSpider),
      FKind(Search.Kind), FKeyword(Search.Keyword), FFinder(Search.Keyword),
      FKeywordHasSeparator(Search.Keyword.find('|') != std::string::npos), FCrawlerFlags(CrawlerFlags)
{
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
    case skStatus: return Record.Fields[colStatus] == FKeyword;
    case skDate: return Record.Fields[colDate] == FKeyword;
    case skTime: return Record.Fields[colTime] == FKeyword;
    case skMethod: return EqualsInCapitals(Record.Fields[colMethod], FKeyword);
    case skIP: return Record.Fields[colClientIP] == FKeyword;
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
    *out++ = '|';
    for (const int column : SearchedColumns) {
        const std::string_view field = Record.Fields[column];
        std::memcpy(out, field.data(), field.size());
        out += field.size();
        *out++ = '|';
    }
    return FFinder.FoundIn(std::string_view(FRecordText.data(), length));
}
