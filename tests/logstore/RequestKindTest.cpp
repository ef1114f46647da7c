// SPDX-License-Identifier: MIT
#include "logstore/RequestKind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RequestKind, ExtensionDecidesTheKind)
{
    struct TCase {
        std::string Uri;
        std::uint8_t Kind;
    };
    const TCase cases[] = {
        {"/images/LOGO.GIF", rkResource},
        {"/a.js", rkResource},
        {"/a.jsp", rkPage},          // .js is a whole entry, not a prefix of .jsp
        {"/show.php5", rkPage},
        {"/soft/setup.exe", rkMedia},
        {"/movie.rmvb", rkMedia},
        {"/movie.rm", rkMedia},
        {"/a.rmv", rkOther},         // nor a prefix of .rmvb
        {"", rkOther},
        {"/", rkOther},
        {"/index", rkOther},
        {"/file.", rkOther},         // the extension is the dot alone
        {"/dir.old/page", rkOther},  // a slash does not stop the scan: .old/page
        {"/dir.gif/page", rkOther},
        {"/a.gif\\b", rkOther},      // a backslash or colon ends the search for a dot
        {"/a.gif:b", rkOther},
        {"c:\\web\\a.Css", rkResource},
        {"/a.html.bak", rkOther},
        {std::string("/a.gif\0", 7), rkOther},
        {std::string("/a.g\0f", 6), rkOther},
        {"/新闻/图片.JPEG", rkResource},
        // GB18030: B1 5C is one character whose trail byte looks like a backslash.
        {"/\xB1\x5C.gif", rkResource},
        {"/a.gif\xB1\x5C", rkOther},
        {"/a.gif\xB1\x5Cz", rkOther},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Uri);
        EXPECT_EQ(GetRequestKind(c.Uri), c.Kind);
    }
}

// The lists are entries between single blanks; every entry must be found as itself.
TEST(RequestKind, EveryListedExtensionIsFoundInItsList)
{
    const std::pair<std::string_view, std::uint8_t> lists[] = {
        {PageExtensions, rkPage}, {ResourceExtensions, rkResource}, {MediaExtensions, rkMedia}};
    int entries = 0;
    for (const auto& [list, kind] : lists) {
        for (std::size_t begin = 1; begin < list.size(); ++entries) {
            const std::size_t end = list.find(' ', begin);
            const std::string extension(list.substr(begin, end - begin));
            EXPECT_EQ(GetRequestKind("/x" + extension), kind) << extension;
            begin = end + 1;
        }
    }
    EXPECT_EQ(entries, 15 + 8 + 23);
}

} // namespace
