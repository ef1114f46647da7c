// SPDX-License-Identifier: MIT
#include "RecordTest.h"

// Decides per record whether it is shown, from flags copied out of the settings and one search.
// The constructor chosen fixes that search: here FExpression stays null, so Passes and Prefetch
// use FKeyword.
TRecordTest::TRecordTest(const TFilterSettings& Settings, const TSmartSearch& Search,
                         const std::uint8_t* CrawlerFlags, TTextEncoding Encoding)
    : FHideImage(Settings.HideImage), FOnlySpider(Settings.OnlySpider), FHideSpider(Settings.HideSpider),
      FKeyword(Search, Encoding), FPrefetchColumn(FKeyword.ColumnReadFirst()), FCrawlerFlags(CrawlerFlags)
{
}

// With FExpression set, FKeyword is never consulted, so an empty smart search fills its place and
// the prefetch column is -1.
TRecordTest::TRecordTest(const TFilterSettings& Settings, const TSearchQuery& Query,
                         const std::uint8_t* CrawlerFlags, TTextEncoding Encoding)
    : FHideImage(Settings.HideImage), FOnlySpider(Settings.OnlySpider), FHideSpider(Settings.HideSpider),
      FKeyword(TSmartSearch{}, Encoding), FExpression(std::make_unique<TExpressionMatcher>(Query, Encoding)),
      FPrefetchColumn(-1), FCrawlerFlags(CrawlerFlags)
{
}

void TRecordTest::Prefetch(const TLogRecord& Record) const
{
    if (FExpression) {
        FExpression->Prefetch(Record);
        return;
    }
    if (FPrefetchColumn < 0)
        return;
    const char* text = Record.Fields[FPrefetchColumn].data();
    __builtin_prefetch(text);
    if (FKeyword.Kind() == skKeyword) // the six columns span most of a line
        for (int line = 1; line < 4; ++line)
            __builtin_prefetch(text + 64 * line);
}
