// SPDX-License-Identifier: MIT
#include "text/PercentDecoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentDecodingTest, RunsThatAreTextDecodeAndTheRestStaysAsWritten)
{
    const struct {
        const char* Bytes;
        TTextEncoding Encoding;
        bool PlusIsBlank;
        const char* Shown;
    } cases[] = {
        {"/%E6%96%B0%E9%97%BB/", TTextEncoding::Utf8, false, "/\xE6\x96\xB0\xE9\x97\xBB/"},      // 新闻
        {"q=%BC%DB%B8%F1", TTextEncoding::Gb18030, true, "q=\xBC\xDB\xB8\xF1"},                   // 价格 in GB18030
        {"q=%BC%DB%B8%F1", TTextEncoding::Utf8, true, "q=%BC%DB%B8%F1"},                           // no UTF-8
        {"/a%20b+c", TTextEncoding::Utf8, false, "/a b+c"},                                        // + only in a query
        {"a+b%2Bc", TTextEncoding::Utf8, true, "a b+c"},                                           // an escaped + stays one
        {"/%E6%96", TTextEncoding::Utf8, false, "/%E6%96"},                                        // a cut character
        {"/x%0Ay%00", TTextEncoding::Utf8, false, "/x%0Ay%00"},                                    // control bytes stay
        {"/100%", TTextEncoding::Utf8, false, "/100%"},                                            // no escape
        {"/%zz%4", TTextEncoding::Utf8, false, "/%zz%4"},
        {"/%e6%96%b0", TTextEncoding::Utf8, false, "/\xE6\x96\xB0"},                                // lower-case hex
        {"/%81%30%81%30", TTextEncoding::Gb18030, false, "/\x81\x30\x81\x30"},                      // a four-byte character
        {"/%81", TTextEncoding::Gb18030, false, "/%81"},                                           // a lead byte alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecoded(c.Bytes, c.Encoding, c.PlusIsBlank), std::string(c.Shown)) << c.Bytes;
}

} // namespace
