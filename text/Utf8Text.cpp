// SPDX-License-Identifier: MIT
#include "Utf8Text.h"

#include "Gb18030Converter.h"

namespace {

// Turns log bytes into UTF-8, appending to a string the caller owns. Pure ASCII is copied as it
// is, GB18030 goes to the converter, and other text is walked one character at a time with
// Utf8CharLength. A length of 0 there marks a byte to be replaced by this constant.
constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsAscii(std::string_view Bytes)
{
    for (const char ch : Bytes)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

} // namespace

std::size_t Utf8CharLength(std::string_view Bytes)
{
    if (Bytes.empty())
        return 0;
    const auto at = [&](std::size_t I) { return static_cast<unsigned char>(Bytes[I]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size is checked first, so at(1) and the loop below never read past a cut-off character.
    if (Bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

void AppendLogTextAsUtf8(std::string_view Bytes, TTextEncoding Encoding, std::string& Out)
{
    // Holds for GB18030 too, where a byte below 80 is part of a longer character only after a byte
    // of 81 or more.
    if (IsAscii(Bytes)) { // most fields: the same bytes in both encodings
        Out += Bytes;
        return;
    }
    if (Encoding == TTextEncoding::Gb18030) {
        Out += Gb18030ToUtf8(Bytes);
        return;
    }
    std::size_t copied = 0; // valid text is appended in runs, not a character at a time
    for (std::size_t at = 0; at < Bytes.size();) {
        const std::size_t length = Utf8CharLength(Bytes.substr(at));
        if (length > 0) {
            at += length;
            continue;
        }
        // Flushes the valid run before the bad byte, then skips that one byte. For E4 B8 AD FF 2E
        // the run is bytes 0 to 2, FF is replaced, and copied becomes 4. A cut-off E4 B8 gives two
        // replacements, one for each byte.
        Out.append(Bytes.data() + copied, at - copied);
        Out += Replacement;
        copied = ++at;
    }
    Out.append(Bytes.data() + copied, Bytes.size() - copied);
}

std::string LogTextToUtf8(std::string_view Bytes, TTextEncoding Encoding)
{
    std::string out;
    // Only a first guess: a replaced byte grows from one byte to three.
    out.reserve(Bytes.size());
    AppendLogTextAsUtf8(Bytes, Encoding, out);
    return out;
}
