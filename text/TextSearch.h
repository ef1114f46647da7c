// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// Byte positions in the text utilities are 1-based, as the log and filter code count them;
// 0 means "not found". Positions are 64-bit so that lines of any length work.
using TTextPos = std::ptrdiff_t;

// Leftmost occurrence of Sub in S beginning at Start or later. An empty pattern is never
// found and nothing is found in empty text; a Start below 1 counts as 1.
TTextPos PosStr(std::string_view Sub, std::string_view S, TTextPos Start);

// As PosStr, with bytes compared through the case-fold table.
TTextPos PosText(std::string_view Sub, std::string_view S, TTextPos Start);

// First byte equal to Ch at Start or later.
TTextPos CharPos(char Ch, std::string_view S, TTextPos Start);
