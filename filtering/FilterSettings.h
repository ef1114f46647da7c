// SPDX-License-Identifier: MIT
#pragma once

#include "SearchClock.h"
#include "text/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The states of the three quick-filter check boxes and the text of the search box.
struct TFilterSettings {
    bool HideImage = false;  // leave out images, scripts and style sheets
    bool OnlySpider = false; // only crawlers
    bool HideSpider = false; // no crawlers
    std::string SearchText;  // as typed, in UTF-8: the engine encodes it for each file
    std::int32_t OnlyFile = -1; // when not negative, only the records of this file (TWebLog::Files)
    // A value taken from a record (filter-by): its exact bytes are searched in the files of
    // their encoding, SearchText encoded in the others. Such a value is never an expression.
    std::optional<std::pair<TTextEncoding, std::string>> ExactText = std::nullopt;
    // The clock of date and time terms; the log's own (UTC) by default.
    TSearchClock Clock = {};
};
