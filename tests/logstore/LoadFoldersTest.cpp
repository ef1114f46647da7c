// SPDX-License-Identifier: MIT
// Folders as a load lists them: every file once, links followed once, and what cannot be
// listed or is no log file named without ending the listing or the load.
#include "support/LogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TStrings = std::vector<std::string>;

constexpr std::string_view TwoRecords = "#Fields: cs-uri-stem\n/first\n/second\n";

// Each file of the store, and then each failure with its kind, named relative to Root.
TStrings Outcome(const TWebLog& Log, const fs::path& Root)
{
    TStrings outcome;
    const auto relative = [&](const std::string& Path) { return Path.substr(Root.string().size() + 1); };
    for (const TLogFile& file : Log.Files())
        outcome.push_back(relative(file.FileName) + "@" + std::to_string(file.FirstRecord));
    for (const TLoadFailure& failure : Log.Failures())
        outcome.push_back("failed " + relative(failure.FileName) + " " + std::to_string(static_cast<int>(failure.Kind)));
    return outcome;
}

std::string Failed(const std::string& Name, TLoadFailureKind Kind)
{
    return "failed " + Name + " " + std::to_string(static_cast<int>(Kind));
}

// Files are told apart by device and inode, not by how their paths are spelled.
TEST(LoadFolders, AFileReachedTwiceIsReadOnce)
{
    struct TCase {
        const char* Name;
        TStrings Paths; // relative to the folder
        TStrings Outcome;
    };
    const TCase cases[] = {
        {"a/../a/x.log and a/x.log", {"a/../a/x.log", "a/x.log"}, {"a/../a/x.log@0"}},
        {"a folder, and a file in it with a doubled slash", {"a", "a//x.log"}, {"a//x.log@0"}},
        {"a link to a log in the same folder", {"links"}, {"links/1-link.log@0"}},
        {"a hard link in the same folder", {"hard"}, {"hard/1.log@0"}},
    };
    TFolder dir;
    dir.Put("a/x.log", TwoRecords);
    dir.Put("links/x.log", TwoRecords);
    fs::create_symlink("x.log", dir / "links/1-link.log");
    dir.Put("hard/1.log", TwoRecords);
    fs::create_hard_link(dir / "hard/1.log", dir / "hard/2.log");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStrings paths;
        for (const std::string& path : c.Paths)
            paths.push_back(dir / path);
        TWebLog log;
        EXPECT_TRUE(log.LoadFromFiles(paths));
        EXPECT_EQ(log.Count(), 2);
        EXPECT_EQ(Outcome(log, dir.Path()), c.Outcome);
    }
}

// A linked subfolder is listed like a real one, each folder once: a link back up the tree
// or to a folder already listed adds nothing and does not loop.
TEST(LoadFolders, LinkedFoldersAreFollowedOnce)
{
    TFolder dir;
    dir.Put("site/W3SVC1/u_ex160101.log", TwoRecords);
    dir.Put("elsewhere/u_ex160102.log", TwoRecords);
    fs::create_directory_symlink("../elsewhere", dir / "site/W3SVC2");
    fs::create_directory_symlink("..", dir / "site/W3SVC1/up");
    fs::create_directory_symlink("W3SVC1", dir / "site/again");
    TWebLog log;
    EXPECT_TRUE(log.LoadFromFiles(TStrings{dir / "site"}));
    EXPECT_EQ(Outcome(log, dir.Path()), (TStrings{"site/W3SVC1/u_ex160101.log@0", "site/W3SVC2/u_ex160102.log@2"}));
}

// A FIFO, a device or a link to nothing in a folder is named and skipped, never waited for;
// a FIFO named on its own is still read as it comes (LoadFiles).
TEST(LoadFolders, WhatIsNoRegularFileInAFolderIsNamedAndSkipped)
{
    TFolder dir;
    dir.Put("logs/u_ex160101.log", TwoRecords);
    ASSERT_EQ(::mkfifo((dir / "logs/live.log").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "logs/zero.log");
    fs::create_symlink("nowhere.log", dir / "logs/dangling.log");
    TWebLog log;
    EXPECT_TRUE(log.LoadFromFiles(TStrings{dir / "logs"}));
    EXPECT_EQ(Outcome(log, dir.Path()),
              (TStrings{"logs/u_ex160101.log@0", Failed("logs/dangling.log", TLoadFailureKind::lfUnreadable),
                        Failed("logs/live.log", TLoadFailureKind::lfNotRegular),
                        Failed("logs/zero.log", TLoadFailureKind::lfNotRegular)}));
}

// Run as a user without the right to list the locked folder (the tests may run as root,
// who has every right): every other folder is listed, and only the locked one is named.
[[noreturn]] void LoadAsUnprivileged(const TFolder& Dir, const TStrings& Expected)
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        std::_Exit(2);
    TWebLog log;
    log.LoadFromFiles(TStrings{Dir / "logs"});
    const TStrings outcome = Outcome(log, Dir.Path());
    for (const std::string& line : outcome)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::_Exit(outcome == Expected ? 0 : 1);
}

TEST(LoadFoldersDeathTest, AFolderThatCannotBeListedIsNamedAndTheOthersLoad)
{
    TFolder dir;
    dir.Put("logs/W3SVC1/u_ex160101.log", TwoRecords);
    dir.Put("logs/W3SVC2/u_ex160101.log", TwoRecords);
    dir.Put("logs/W3SVC3/u_ex160101.log", TwoRecords);
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir / "logs/W3SVC2", fs::perms::none);
    const TStrings expected = {"logs/W3SVC1/u_ex160101.log@0", "logs/W3SVC3/u_ex160101.log@2",
                               Failed("logs/W3SVC2", TLoadFailureKind::lfUnreadable)};
    EXPECT_EXIT(LoadAsUnprivileged(dir, expected), testing::ExitedWithCode(0), "");
    fs::permissions(dir / "logs/W3SVC2", fs::perms::owner_all);
}

} // namespace
