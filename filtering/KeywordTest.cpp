// SPDX-License-Identifier: MIT
#include "KeywordTest.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The columns of the free-text search, in the order of the record text "|uri|query|...|".
constexpr std::array<int, 6> SearchedColumns = {colUriStem, colUriQuery, colUserAgent,
                                                colCookie,  colHost,     colReferer};

} // namespace

TKeywordTest::TKeywordTest(const TSmartSearch& Search, TTextEncoding Encoding)
    : FKind(Search.Kind), FKeyword(Search.Keyword), FFinder(Search.Keyword, Encoding),
      FKeywordHasSeparator(Search.Keyword.find('|') != std::string::npos),
      FKeywordHasBlank(Search.Keyword.find(' ') != std::string::npos),
      FSearchesDecoded(SearchesDecodedText(Search.Keyword)), FEncoding(Encoding)
{
}

int TKeywordTest::ColumnReadFirst() const
{
    switch (FKind) {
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

// Without a "|" in the keyword a match cannot reach across a separator of the record text,
// so each column is searched where it lies. With one, the record text is put together.
// Either way the URLs' decoded text is searched where the raw bytes did not match.
bool TKeywordTest::FreeTextMatches(const TLogRecord& Record)
{
    if (!FKeywordHasSeparator) {
        if (std::any_of(SearchedColumns.begin(), SearchedColumns.end(),
                        [&](int Column) { return FFinder.FoundIn(Record.Fields[Column]); }))
            return true;
        if (!FSearchesDecoded)
            return false;
        for (const int column : DecodedUrlColumns) {
            const std::string_view field = Record.Fields[column];
            if (!TDecodedUrl::MayDecode(field, column, FKeywordHasBlank))
                continue;
            const std::optional<std::string_view> decoded = FDecoded.Of(field, column, FEncoding);
            if (decoded && FFinder.FoundIn(*decoded))
                return true;
        }
        return false;
    }
    return RecordTextMatches(Record, false) || (FSearchesDecoded && RecordTextMatches(Record, true));
}

bool TKeywordTest::RecordTextMatches(const TLogRecord& Record, bool Decoded)
{
    // A decoded field is never longer than the raw one: the raw lengths bound the text.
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
    bool anyDecoded = false;
    for (const int column : SearchedColumns) {
        std::string_view field = Record.Fields[column];
        if (Decoded && TDecodedUrl::MayDecode(field, column, FKeywordHasBlank))
            if (const std::optional<std::string_view> decoded = FDecoded.Of(field, column, FEncoding)) {
                field = *decoded;
                anyDecoded = true;
            }
        if (!field.empty())
            std::memcpy(out, field.data(), field.size());
        out += field.size();
        separators[separator++] = static_cast<std::size_t>(out - FRecordText.data());
        *out++ = '|';
    }
    if (Decoded && !anyDecoded)
        return false; // the same text as the raw one
    length = static_cast<std::size_t>(out - FRecordText.data());
    return FFinder.FoundIn(std::string_view(FRecordText.data(), length), separators);
}
