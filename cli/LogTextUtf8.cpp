// SPDX-License-Identifier: MIT
#include "LogTextUtf8.h"

#include "text/Gb18030Converter.h"

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// UTF-8 with every byte outside ASCII replaced: for text that is not valid as it stands.
std::string AsciiOnly(std::string_view Bytes)
{
    std::string out;
    for (const char ch : Bytes) {
        if (static_cast<unsigned char>(ch) < 0x80)
            out += ch;
        else
            out += Replacement;
    }
    return out;
}

} // namespace

std::string LogTextToUtf8(std::string_view Bytes, TTextEncoding Encoding)
{
    if (Encoding == TTextEncoding::Gb18030)
        return Gb18030ToUtf8(Bytes);
    return IsValidUtf8(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size()) ? std::string(Bytes)
                                                                                             : AsciiOnly(Bytes);
}
