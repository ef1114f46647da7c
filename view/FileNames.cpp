// SPDX-License-Identifier: MIT
#include "FileNames.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// The parts of a path between slashes, last first; empty parts (a doubled or trailing slash)
// are left out.
std::vector<std::string_view> PartsLastFirst(std::string_view Path)
{
    std::vector<std::string_view> parts;
    while (!Path.empty()) {
        const std::size_t slash = Path.rfind('/');
        const std::string_view part = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
        if (!part.empty())
            parts.push_back(part);
        Path = slash == std::string_view::npos ? std::string_view() : Path.substr(0, slash);
    }
    return parts;
}

std::size_t CommonParts(const std::vector<std::string_view>& A, const std::vector<std::string_view>& B)
{
    std::size_t n = 0;
    while (n < A.size() && n < B.size() && A[n] == B[n])
        ++n;
    return n;
}

} // namespace

std::vector<std::string> DistinctFileNames(const std::vector<TLogFile>& Files)
{
    // The path a file's name is cut from: an archive stands for all its entries.
    std::vector<std::vector<std::string_view>> parts;
    parts.reserve(Files.size());
    for (const TLogFile& file : Files)
        parts.push_back(PartsLastFirst(file.FileName));

    // The longest tail a file shares with another is shared with a neighbour once the paths
    // are ordered by their parts, last part first.
    std::vector<std::size_t> order(Files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) { return parts[A] < parts[B]; });
    std::vector<std::size_t> shared(Files.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::size_t a = order[i - 1], b = order[i];
        // Entries of one archive share its whole path: that tells nothing apart.
        if (Files[a].FileName == Files[b].FileName)
            continue;
        const std::size_t common = CommonParts(parts[a], parts[b]);
        shared[a] = std::max(shared[a], common);
        shared[b] = std::max(shared[b], common);
    }

    std::vector<std::string> names;
    names.reserve(Files.size());
    for (std::size_t i = 0; i < Files.size(); ++i) {
        const std::vector<std::string_view>& p = parts[i];
        const std::size_t keep = std::min(p.size(), shared[i] + 1);
        std::string name;
        for (std::size_t k = keep; k-- > 0;) {
            name += p[k];
            if (k > 0)
                name += '/';
        }
        if (p.empty())
            name = Files[i].FileName;
        if (!Files[i].EntryName.empty())
            name += ": " + Files[i].EntryName;
        names.push_back(std::move(name));
    }
    return names;
}
