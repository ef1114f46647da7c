// SPDX-License-Identifier: MIT
#include "Utf8FromGb18030.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One converter per thread: an iconv descriptor keeps state and may not be shared.
class TConverter {
public:
    TConverter() : FHandle(::iconv_open("UTF-8", "GB18030"))
    {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("this system cannot convert GB18030 to UTF-8 (iconv)");
    }
    ~TConverter() { ::iconv_close(FHandle); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    void Append(std::string_view Bytes, std::string& Out)
    {
        char* in = const_cast<char*>(Bytes.data());
        std::size_t inLeft = Bytes.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = ::iconv(FHandle, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            Out.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result != static_cast<std::size_t>(-1))
                continue;
            if (error == E2BIG)
                continue; // the buffer is full: empty it and go on
            // EILSEQ or EINVAL (a character cut off at the end): one replacement for the byte.
            Out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            ::iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t FHandle;
};

} // namespace

void AppendUtf8FromGb18030(std::string_view Bytes, std::string& Out)
{
    // Most fields are ASCII, which both encodings write alike.
    if (std::all_of(Bytes.begin(), Bytes.end(), [](char Ch) { return static_cast<unsigned char>(Ch) < 0x80; })) {
        Out += Bytes;
        return;
    }
    thread_local TConverter converter;
    converter.Append(Bytes, Out);
}
