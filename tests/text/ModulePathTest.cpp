// SPDX-License-Identifier: MIT

#include "text/ModulePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records the warnings of the path functions while a test runs, and puts back a hook that
// writes to stderr afterwards.
class TextModulePathTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so Warnings starts empty. The hook captures this
    // and must not outlive the fixture, which is why TearDown has to replace it.
    void SetUp() override
    {
        SetPathWarningHook([this](const std::string& Text, const std::string& Caption) {
            Warnings.emplace_back(Text, Caption);
        });
    }
    void TearDown() override
    {
        // This hook captures nothing, so it can still be called once the fixture is gone.
        SetPathWarningHook([](const std::string& Text, const std::string& Caption) {
            std::cerr << Caption << ": " << Text << '\n';
        });
    }

    std::vector<std::pair<std::string, std::string>> Warnings;
};

TEST_F(TextModulePathTest, AppPathIsTheFolderOfTheTestExecutable)
{
    const std::string path = GetAppPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    // The path ends in a slash, so a file name can be appended directly. The check depends on the
    // name of the test executable and fails if that is renamed.
    EXPECT_TRUE(fs::is_regular_file(path + "pelorin_text_tests")) << path;
    // equivalent compares the folders themselves, so the trailing slash or a symbolic link in one
    // spelling makes no difference.
    EXPECT_TRUE(fs::equivalent(path, fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST_F(TextModulePathTest, ModulePathOfTheExecutableIsAppPathWithoutWarning)
{
    EXPECT_EQ(GetModulePath(), GetAppPath());
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(TextModulePathTest, ModuleInAnExistingFolderGivesThatFolder)
{
    const fs::path folder = fs::temp_directory_path();
    // Appending an empty path adds the separator: /tmp becomes /tmp/.
    const std::string expected = (folder / "").string();
    EXPECT_EQ(GetModulePathOf((folder / "plugin.so").string()), expected);
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(TextModulePathTest, ModuleInAMissingFolderWarnsOnceAndFallsBackToAppPath)
{
    const fs::path missing = fs::temp_directory_path() / "pelorin-no-such-folder-7f3a1c" / "sub";
    // If the folder did exist, no warning would be due, so the test stops here.
    ASSERT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_EQ(GetModulePathOf((missing / "plugin.so").string()), GetAppPath());
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0].first, "GetModuleName failed. Will use folder of exe file.");
    EXPECT_EQ(Warnings[0].second, "Error");
}

TEST_F(TextModulePathTest, UnitStartFillsBothPathsAndUnitEndEmptiesThem)
{
    InitMyUnit();
    EXPECT_EQ(AppPath, GetAppPath());
    EXPECT_EQ(ModulePath, GetAppPath());
    EXPECT_TRUE(Warnings.empty());
    // The checks above do not stop the test, so the paths are emptied even after one of them
    // fails.
    FinalMyUnit();
    EXPECT_TRUE(AppPath.empty());
    EXPECT_TRUE(ModulePath.empty());
}

} // namespace
