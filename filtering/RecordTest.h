// SPDX-License-Identifier: MIT
#pragma once

#include "ExpressionMatcher.h"
#include "FilterSettings.h"
#include "KeywordTest.h"
#include "SearchQuery.h"
#include "SmartSearch.h"
#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <memory>

// Whether one record is shown: the resource filter, then the two crawler filters, then the
// search (the keyword condition of the smart search, or an expression), all joined by AND
// and tested in that order. Built once per run and thread.
class TRecordTest {
public:
    // CrawlerFlags (one byte per record, ComputeCrawlerFlags) is read only when a crawler
    // filter is on. Encoding is that of the records tested: in GB18030 free text is matched
    // by characters. Search.Keyword is in the bytes of Encoding.
    TRecordTest(const TFilterSettings& Settings, const TSmartSearch& Search, const std::uint8_t* CrawlerFlags,
                TTextEncoding Encoding);
    // The same with an expression (Query.IsExpression()) as the search.
    TRecordTest(const TFilterSettings& Settings, const TSearchQuery& Query, const std::uint8_t* CrawlerFlags,
                TTextEncoding Encoding);

    // The records that follow come from file File of the log (an index of TWebLog::Files).
    void SetFile(std::size_t File)
    {
        if (FExpression)
            FExpression->SetFile(File);
    }

    bool Passes(const TLogRecord& Record, std::int32_t Index)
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
        if (FExpression)
            return FExpression->Matches(Record);
        return FKeyword.Kind() == skNone || FKeyword.Matches(Record);
    }

    // Starts fetching the text that Passes will read of a record a little ahead: records
    // lie in file order, but the fields they point to are too far apart for the hardware
    // to guess, and a walk that waits for each one is bound by memory latency.
    void Prefetch(const TLogRecord& Record) const;

private:
    bool FHideImage;
    bool FOnlySpider;
    bool FHideSpider;
    TKeywordTest FKeyword;
    std::unique_ptr<TExpressionMatcher> FExpression;
    int FPrefetchColumn; // the column whose text the search reads first, or -1
    const std::uint8_t* FCrawlerFlags;
};
