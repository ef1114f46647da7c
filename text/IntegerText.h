// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads a whole text as a 32-bit integer: optional blanks, an optional + or -, then decimal
// digits, or at least one hex digit after "$", "x", "X", "0x" or "0X"; nothing may follow.
// A decimal value must fit a signed 32-bit integer, a hexadecimal one must be at most
// 7FFFFFFF before the sign is applied. IPv4 parts and status keywords are read this way.
std::optional<std::int32_t> TryStrToInt32(std::string_view Text);

// The value of a hex digit (0-9, a-f, A-F), or -1.
int HexDigitValue(char Ch);
