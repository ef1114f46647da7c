// SPDX-License-Identifier: MIT
#include "PercentDecoding.h"

#include "Gb18030Converter.h"
#include "Gb18030Cut.h"
#include "IntegerText.h"

namespace {

// Decodes %XX escapes run by run: other bytes are copied, while an unbroken run of escapes is
// appended decoded and then judged as a whole by IsText. Judging the whole run lets a character
// spread over several escapes be recognised.
bool IsEscapeAt(std::string_view Bytes, std::size_t At)
{
    return At + 2 < Bytes.size() && Bytes[At] == '%' && HexDigitValue(Bytes[At + 1]) >= 0 && HexDigitValue(Bytes[At + 2]) >= 0;
}

bool IsText(std::string_view Bytes, TTextEncoding Encoding)
{
    // Control bytes are refused in either encoding, so %0A stays as written.
    for (const char c : Bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    const auto* data = reinterpret_cast<const unsigned char*>(Bytes.data());
    if (Encoding == TTextEncoding::Utf8)
        return IsValidUtf8(data, Bytes.size());
    for (std::size_t at = 0; at < Bytes.size();) {
        const std::size_t length = Gb18030CharLength(data, at, Bytes.size());
        if (length == 1 && data[at] >= 0x80)
            return false;
        at += length;
    }
    // A well-formed character the table has no text for is no text either.
    return Gb18030ToUtf8(Bytes).find("\xEF\xBF\xBD") == std::string::npos;
}

} // namespace

std::string PercentDecoded(std::string_view Bytes, TTextEncoding Encoding, bool PlusIsBlank)
{
    std::string out;
    // Decoding never lengthens the text, so this room suffices.
    out.reserve(Bytes.size());
    AppendPercentDecoded(Bytes, Encoding, PlusIsBlank, out);
    return out;
}

void AppendPercentDecoded(std::string_view Bytes, TTextEncoding Encoding, bool PlusIsBlank, std::string& Out)
{
    for (std::size_t at = 0; at < Bytes.size();) {
        if (!IsEscapeAt(Bytes, at)) {
            // Only a literal + becomes a blank; %2B is decoded below and stays a plus.
            Out += PlusIsBlank && Bytes[at] == '+' ? ' ' : Bytes[at];
            ++at;
            continue;
        }
        // The run is decoded in place, and taken back when it is no text.
        const std::size_t start = at;
        const std::size_t decoded = Out.size();
        for (; IsEscapeAt(Bytes, at); at += 3)
            Out += static_cast<char>(HexDigitValue(Bytes[at + 1]) * 16 + HexDigitValue(Bytes[at + 2]));
        // Only this run is tested, not the earlier contents of Out. In UTF-8, %41%FF fails as one
        // run, so %41 keeps its escaped form too.
        if (!IsText(std::string_view(Out).substr(decoded), Encoding)) {
            Out.resize(decoded);
            Out.append(Bytes.substr(start, at - start));
        }
    }
}
