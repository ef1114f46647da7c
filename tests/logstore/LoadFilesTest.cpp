// SPDX-License-Identifier: MIT
// Files that cannot be read, stopping a load, and the encoding a load detects.
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::string_view SmallLog = "#Fields: date cs-uri-stem\n2026-01-01 /a.html\n";

TEST(LoadFiles, WhatCannotBeReadGivesAnEmptyStoreAndTheCause)
{
    TTempFile folder("");
    struct TCase {
        std::string Path;
        int Error;
    };
    const TCase cases[] = {
        {(folder.Folder() / "missing.log").string(), ENOENT},
        {folder.Folder().string(), EISDIR},
        // Opens, but every read fails: the same as a file that vanishes under the reader.
        {"/proc/self/mem", EIO},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, SmallLog));
        EXPECT_FALSE(log.LoadFromFile(c.Path));
        EXPECT_EQ(log.Count(), 0);
        EXPECT_EQ(log.GetRecord(0), nullptr);
        EXPECT_EQ(DeclaredColumns(log), "00000000000000");
        EXPECT_EQ(log.FileName(), c.Path);
        EXPECT_EQ(log.FileError(), c.Error);
    }
}

TEST(LoadFiles, GetRecordOutsideTheStoreIsNull)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, SmallLog));
    EXPECT_NE(log.GetRecord(0), nullptr);
    EXPECT_EQ(log.GetRecord(-1), nullptr);
    EXPECT_EQ(log.GetRecord(log.Count()), nullptr);
}

TEST(LoadFiles, AStoppedLoadLeavesAnEmptyStore)
{
    TWebLog log;
    std::stop_source stop;
    stop.request_stop();
    TTempFile file(SmallLog);
    EXPECT_FALSE(log.LoadFromFile(file.Path(), stop.get_token()));
    EXPECT_EQ(log.Count(), 0);
}

TEST(LoadFiles, EncodingIsUtf8OnlyWhenEveryByteReadIsUtf8)
{
    struct TCase {
        const char* Name;
        std::string Text;
        TTextEncoding Encoding;
    };
    const std::string header = "#Fields: date cs-uri-stem\n";
    const TCase cases[] = {
        {"ascii", header + "d /a.html\n", TTextEncoding::Utf8},
        {"utf-8 chinese", header + "d /新闻/图片.html\n", TTextEncoding::Utf8},
        {"gb18030 chinese", header + "d /\xD0\xC2\xCE\xC5.html\n", TTextEncoding::Gb18030},
        {"overlong form", header + "d /\xC0\xAF.html\n", TTextEncoding::Gb18030},
        {"surrogate", header + "d /\xED\xA0\x80.html\n", TTextEncoding::Gb18030},
        {"cut at the end", header + "d /\xE6\x96", TTextEncoding::Gb18030},
        {"byte-order mark wins", "\xEF\xBB\xBF" + header + "d /\xD0\xC2.html\n", TTextEncoding::Utf8},
        {"after ctrl-z", header + "d /a.html\n\x1A\xD0\xC2\n", TTextEncoding::Utf8},
        // Reading ends at a data line before any fields directive: what follows is not read.
        {"after the end of reading", "d /a.html\n#Fields: date\n\xD0\xC2\n", TTextEncoding::Utf8},
        {"in the line that ends reading", "d /\xD0\xC2.html\n", TTextEncoding::Gb18030},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWebLog log;
        LoadBytes(log, c.Text);
        EXPECT_EQ(log.Encoding(), c.Encoding);
    }
}

TEST(LoadFiles, TheStoreKeepsItsTextWhenTheFileChanges)
{
    TWebLog log;
    TTempFile file(SmallLog);
    ASSERT_TRUE(log.LoadFromFile(file.Path()));
    {
        std::ofstream rewrite(file.Path(), std::ios::binary | std::ios::trunc);
        rewrite << "#Fields: date\n";
    }
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/a.html");
}

} // namespace
