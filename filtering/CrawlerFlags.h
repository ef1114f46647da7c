// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"

#include <cstdint>
#include <string_view>
#include <vector>

// One byte per record of Log: 1 when IsSpider accepts its user agent. A log holds a few
// thousand distinct user agents among millions of records, so each distinct one is tested
// once and the answer looked up for the rest. Logs of ParallelThreshold records or more are
// done in two halves on two threads when a second thread can be had (TryStartHelperThread);
// an error on the helper is thrown to the caller.
std::vector<std::uint8_t> ComputeCrawlerFlags(const TWebLog& Log, std::int32_t ParallelThreshold);
// Adds the flags of the records Log gained since Flags was made (a followed store grew).
void ExtendCrawlerFlags(const TWebLog& Log, std::vector<std::uint8_t>& Flags);

// The hash of a user agent in the table of distinct agents. Every byte counts, and it is keyed
// by a secret of the process (base/KeyedHash.h): the agent is chosen by the visitor, and
// agents that hash alike make every probe of the table compare them all, so a hash of a few
// sampled bytes, or one a visitor can invert, lets a hostile crawler freeze the filter.
std::uint64_t UserAgentHash(std::string_view Agent);
