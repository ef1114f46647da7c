// SPDX-License-Identifier: MIT
#include "LogTextUtf8.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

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
    if (Encoding == TTextEncoding::Utf8)
        return IsValidUtf8(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size()) ? std::string(Bytes)
                                                                                                 : AsciiOnly(Bytes);
    const std::unique_ptr<void, int (*)(iconv_t)> converter(::iconv_open("UTF-8", "GB18030"), ::iconv_close);
    if (converter.get() == reinterpret_cast<iconv_t>(-1))
        return AsciiOnly(Bytes);
    std::string out;
    char* in = const_cast<char*>(Bytes.data());
    std::size_t inLeft = Bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPos = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(converter.get(), &in, &inLeft, &outPos, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPos - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that starts no character (or an unfinished one at the end): replaced, skipped.
            out += Replacement;
            ++in;
            --inLeft;
        }
    }
    return out;
}
