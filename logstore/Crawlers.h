// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEdit.h"

#include <string_view>

// The fragments that mark a search-engine crawler's user agent, as one comma-separated text.
extern const std::string_view SpiderNames;

// The crawler list: SpiderNames split at its commas, made once.
const TStrArray& SpiderList();

// True when some entry of SpiderList occurs in UserAgent, letter case ignored. An empty user
// agent (the loader stores "-" as empty) is never a crawler.
bool IsSpider(std::string_view UserAgent);
// The same test against another list.
bool IsSpiderIn(const TStrArray& List, std::string_view UserAgent);

// True when Text is four integers from 0 to 255 separated by exactly three dots; each part
// is read as the smart search reads a number (blanks, a sign and hex forms included).
bool IsValidIP(std::string_view Text);
