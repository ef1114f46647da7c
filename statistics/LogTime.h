// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Log times as seconds since 1970-01-01 00:00:00 in the log's own clock (IIS writes UTC):
// no time zone is applied, so formatting a parsed time gives back the text it came from.

// Days since 1970-01-01 of a "YYYY-MM-DD" date; empty for any other text.
std::optional<std::int64_t> ParseLogDate(std::string_view Date);
// Seconds since midnight of an "HH:MM:SS" time; empty for any other text.
std::optional<std::int32_t> ParseLogTime(std::string_view Time);
// "YYYY-MM-DD HH:MM:SS" of Seconds since 1970.
std::string FormatLogTime(std::int64_t Seconds);
