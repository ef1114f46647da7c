// SPDX-License-Identifier: MIT
#pragma once

#include "KeywordFinder.h"
#include "SmartSearch.h"
#include "logstore/LogRecord.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The states of the three quick-filter check boxes and the text of the search box.
struct TFilterSettings {
    bool HideImage = false;  // leave out images, scripts and style sheets
    bool OnlySpider = false; // only crawlers
    bool HideSpider = false; // no crawlers
    std::string SearchText;  // as typed, in UTF-8: the engine encodes it for each file
    std::int32_t OnlyFile = -1; // when not negative, only the records of this file (TWebLog::Files)
    // A value taken from a record (filter-by): its exact bytes are searched in the files of
    // their encoding, SearchText encoded in the others.
    std::optional<std::pair<TTextEncoding, std::string>> ExactText = std::nullopt;
};

// Whether one record is shown: the resource filter, then the two crawler filters, then the
// keyword condition of the search kind, all joined by AND and tested in that order. Built
// once per run; Passes allocates nothing except, for a keyword that holds "|", a scratch
// text that grows to the longest record text and stays.
class TRecordTest {
public:
    // CrawlerFlags (one byte per record, ComputeCrawlerFlags) is read only when a crawler
    // filter is on. Encoding is the log's: in GB18030 free text is matched by characters.
    TRecordTest(const TFilterSettings& Settings, const TSmartSearch& Search, const std::uint8_t* CrawlerFlags,
                TTextEncoding Encoding);

    bool Passes(const TLogRecord& Record, std::int32_t Index);
    // Starts fetching the text that Passes will read of a record a little ahead: records
    // lie in file order, but the fields they point to are too far apart for the hardware
    // to guess, and a walk that waits for each one is bound by memory latency.
    void Prefetch(const TLogRecord& Record) const;

private:
    bool KeywordMatches(const TLogRecord& Record);
    bool FreeTextMatches(const TLogRecord& Record);

    bool FHideImage;
    bool FOnlySpider;
    bool FHideSpider;
    TSearchKind FKind;
    std::string FKeyword;
    TKeywordFinder FFinder;
    bool FKeywordHasSeparator;
    int FPrefetchColumn; // the column whose text the keyword test reads first, or -1
    const std::uint8_t* FCrawlerFlags;
    std::vector<char> FRecordText;
};
