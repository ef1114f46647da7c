// SPDX-License-Identifier: MIT
#include "RecordEstimate.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t Slack = 64;
// A record needs a byte and a line end, except the last line, which may lack the line end.
constexpr std::size_t LeastRecordBytes = 2;

// Lines of Text that start with a byte other than a line end or '#'. A CR-only line is
// empty once its CRs are dropped.
std::size_t RecordLines(std::string_view Text)
{
    std::size_t lines = 0;
    for (std::size_t at = 0; at < Text.size();) {
        const char first = Text[at];
        if (first != '\n' && first != '\r' && first != '#')
            ++lines;
        const void* newline = std::memchr(Text.data() + at, '\n', Text.size() - at);
        if (newline == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(newline) - Text.data()) + 1;
    }
    return lines;
}

} // namespace

std::size_t EstimateRecords(std::string_view Sample, std::size_t TextSize)
{
    const std::size_t sampled = RecordLines(Sample);
    if (Sample.empty() || TextSize <= Sample.size())
        return sampled + Slack;
    const double scaled = static_cast<double>(TextSize) / static_cast<double>(Sample.size()) *
                          static_cast<double>(sampled) * 1.02;
    const std::size_t mostTheRestHolds = (TextSize - Sample.size()) / LeastRecordBytes + 1;
    return std::min(static_cast<std::size_t>(scaled), sampled + mostTheRestHolds) + Slack;
}

std::uint64_t ExpectedRecords(std::string_view Sample, std::uint64_t TextSize)
{
    const std::size_t sampled = RecordLines(Sample);
    if (Sample.empty() || TextSize <= Sample.size())
        return sampled;
    return static_cast<std::uint64_t>(static_cast<double>(TextSize) / static_cast<double>(Sample.size()) *
                                      static_cast<double>(sampled));
}
