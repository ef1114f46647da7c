// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <vector>

// The median of timed runs, the figure every benchmark here reports.
inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t middle = Values.size() / 2;
    return Values.size() % 2 != 0 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}
