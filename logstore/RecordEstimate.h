// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Records to make room for before parsing a text of TextSize bytes that begins with Sample:
// the lines of the sample that can be records (neither empty nor a directive), scaled to the
// whole text, and never more than the text can hold. A wrong guess costs little: running
// short grows the record array without copying it (TPageBuffer).
std::size_t EstimateRecords(std::string_view Sample, std::size_t TextSize);

// The records a text of TextSize bytes that begins with Sample will hold, as best the sample
// tells, without the margins of EstimateRecords: exact when the sample is the whole text.
// For the memory a load will take (PlanLoad).
std::uint64_t ExpectedRecords(std::string_view Sample, std::uint64_t TextSize);
