// SPDX-License-Identifier: MIT
#include "view/FileNames.h"

#include <gtest/gtest.h>

namespace {

// Only the path and the entry name are set. The cases below leave the entry empty for a plain log
// and fill it for a file inside an archive.
std::vector<TLogFile> Files(std::initializer_list<std::pair<const char*, const char*>> PathsAndEntries)
{
    std::vector<TLogFile> files;
    for (const auto& [path, entry] : PathsAndEntries) {
        TLogFile file;
        file.FileName = path;
        file.EntryName = entry;
        files.push_back(file);
    }
    return files;
}

// A name grows by whole folders, and only for files that still clash: the two u_ex160207.log take
// their site folder, while u_ex160208.log stays bare. In the /a/x.log case, a/x.log is also a tail
// of /b/a/x.log, so the second needs one folder more.
TEST(FileNamesTest, TheShortestTailThatTellsTheFilesApart)
{
    struct TCase {
        std::vector<TLogFile> Files;
        std::vector<std::string> Names;
    };
    const TCase cases[] = {
        // the standard IIS layout: one name per site folder
        {Files({{"/logs/W3SVC1/u_ex160207.log", ""}, {"/logs/W3SVC2/u_ex160207.log", ""}, {"/logs/W3SVC2/u_ex160208.log", ""}}),
         {"W3SVC1/u_ex160207.log", "W3SVC2/u_ex160207.log", "u_ex160208.log"}},
        {Files({{"a.log", ""}, {"dir//b.log", ""}}), {"a.log", "b.log"}},
        {Files({{"/x/a/s/x.log", ""}, {"/y/a/s/x.log", ""}}), {"x/a/s/x.log", "y/a/s/x.log"}},
        {Files({{"/a/x.log", ""}, {"/b/a/x.log", ""}}), {"a/x.log", "b/a/x.log"}},
        // the entries of one archive share its path without making it longer
        {Files({{"/d/logs.zip", "u_ex1.log"}, {"/d/logs.zip", "u_ex2.log"}}), {"logs.zip: u_ex1.log", "logs.zip: u_ex2.log"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DistinctFileNames(c.Files), c.Names);
}

} // namespace
