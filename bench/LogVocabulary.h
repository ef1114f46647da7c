// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The fixed words the log generator draws from. User agents are written as IIS writes
// them, with every blank turned into '+'.

// Desktop and mobile browsers, plus a few tools, as a busy public site sees them.
std::span<const std::string_view> BrowserAgents();

// A search-engine crawler: its user agent, the first three octets of the network it
// crawls from, and its share of crawler traffic (relative weight).
struct TCrawler {
    std::string_view Agent;
    std::string_view Network;
    std::uint32_t Weight;
};
std::span<const TCrawler> Crawlers();

// A Chinese word for URI stems, as UTF-8 and as GBK bytes (GBK is a subset of GB18030).
// Some GBK forms have a trail byte 5C, the byte of the backslash.
struct TChineseWord {
    std::string_view Utf8;
    std::string_view Gbk;
};
std::span<const TChineseWord> ChineseFolders();
std::span<const TChineseWord> ChineseNames();
