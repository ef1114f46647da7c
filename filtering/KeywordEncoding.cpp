// SPDX-License-Identifier: MIT
#include "KeywordEncoding.h"

#include <iconv.h>

std::optional<std::string> KeywordInLogEncoding(std::string_view Utf8Text, TTextEncoding LogEncoding)
{
    if (LogEncoding == TTextEncoding::Utf8)
        return std::string(Utf8Text);
    if (!IsValidUtf8(reinterpret_cast<const unsigned char*>(Utf8Text.data()), Utf8Text.size()))
        return std::nullopt;

    iconv_t converter = ::iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(Utf8Text.size() * 4 + 4, '\0'); // GB18030 never needs more than 4 bytes a character
    char* in = const_cast<char*>(Utf8Text.data());
    std::size_t inLeft = Utf8Text.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(converter, &in, &inLeft, &outPos, &outLeft);
    ::iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}
