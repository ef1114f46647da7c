// SPDX-License-Identifier: MIT
#include "Gb18030Converter.h"

#include "Gb18030Cut.h"
#include "TextEncoding.h"

#include <cstring>
#include <iconv.h>

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Opening a converter loads a gconv module and its tables, which costs far more than a cell:
// each thread keeps one per direction for its whole life.
class TIconv {
public:
    TIconv(const char* To, const char* From) : FHandle(::iconv_open(To, From)) {}
    ~TIconv()
    {
        if (Valid())
            ::iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts from In onward into Out; false with errno set where it stops.
    bool Convert(const char*& In, std::size_t& InLeft, char*& Out, std::size_t& OutLeft)
    {
        ::iconv(FHandle, nullptr, nullptr, nullptr, nullptr); // a fresh shift state each call
        char* in = const_cast<char*>(In); // POSIX declares the input non-const; it is only read
        const std::size_t result = ::iconv(FHandle, &in, &InLeft, &Out, &OutLeft);
        In = in;
        return result != static_cast<std::size_t>(-1);
    }

private:
    iconv_t FHandle;
};

TIconv& ToGb18030()
{
    thread_local TIconv converter("GB18030", "UTF-8");
    return converter;
}

TIconv& FromGb18030()
{
    thread_local TIconv converter("UTF-8", "GB18030");
    return converter;
}


} // namespace

TEncodedText Utf8ToGb18030(std::string_view Utf8Text)
{
    if (!IsValidUtf8(reinterpret_cast<const unsigned char*>(Utf8Text.data()), Utf8Text.size()))
        return {{}, TEncodeError::eeNotUtf8};
    TIconv& converter = ToGb18030();
    if (!converter.Valid())
        return {{}, TEncodeError::eeNoConverter};
    // Two UTF-8 bytes (U+0080-U+07FF) become four GB18030 bytes at most; every other length grows less.
    std::string out(Utf8Text.size() * 2, '\0');
    const char* in = Utf8Text.data();
    std::size_t inLeft = Utf8Text.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    if (!converter.Convert(in, inLeft, outPos, outLeft))
        return {{}, TEncodeError::eeNotInEncoding}; // valid UTF-8, so only a missing character stops it
    out.resize(out.size() - outLeft);
    return {std::move(out), TEncodeError::eeNone};
}

std::string Gb18030ToUtf8(std::string_view Bytes)
{
    // An ASCII byte stays one byte, a two-byte character becomes four UTF-8 bytes at most, a
    // four-byte one four, and a replaced byte three: three times the input always suffices.
    std::string out(Bytes.size() * 3, '\0');
    const char* in = Bytes.data();
    std::size_t inLeft = Bytes.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    TIconv& converter = FromGb18030();
    while (inLeft > 0) {
        if (converter.Valid() && converter.Convert(in, inLeft, outPos, outLeft))
            break;
        // Stopped at a character it cannot convert or that is cut off: each of its bytes shows
        // as U+FFFD, and the next character starts after it. Without a converter only ASCII,
        // the same in both encodings, comes through.
        const auto* at = reinterpret_cast<const unsigned char*>(in);
        const std::size_t length = Gb18030CharLength(at, 0, inLeft);
        if (*at < 0x80) {
            *outPos++ = *in;
            --outLeft;
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                std::memcpy(outPos, Replacement.data(), Replacement.size());
                outPos += Replacement.size();
                outLeft -= Replacement.size();
            }
        }
        in += length;
        inLeft -= length;
    }
    out.resize(out.size() - outLeft);
    return out;
}
