// SPDX-License-Identifier: MIT
#include "SearchAddress.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace {

// Turns typed or logged text into IP addresses and address blocks held as two 64-bit halves.
// ParseIpAddress reads one whole address, with a fast path for IPv4 and inet_pton for IPv6.
// ParseAddressBlock builds on it: a slash means a subnet, otherwise it tries a whole address and
// then a prefix. Block then turns the address and its bit count into masks.
bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Dotted decimal parts from the start of Text, each of one to three digits up to 255. Parts
// is how many were read (at most four), EndsWithDot whether a dot closes the text; false when
// anything else stands there.
bool ReadIpv4Parts(std::string_view Text, std::uint32_t& Value, int& Parts, bool& EndsWithDot)
{
    Value = 0;
    Parts = 0;
    EndsWithDot = false;
    std::size_t at = 0;
    while (at < Text.size()) {
        // Reached only when text follows the dot after a fourth part, as in "1.2.3.4.5".
        // "1.2.3.4." leaves the loop instead, with four parts and EndsWithDot set.
        if (Parts == 4)
            return false;
        unsigned part = 0;
        const std::size_t start = at;
        // Stopping after three digits keeps part at 999 or less, and a fourth digit then fails the
        // test for a dot below.
        while (at < Text.size() && IsDigit(Text[at]) && at - start < 3)
            part = part * 10 + static_cast<unsigned>(Text[at++] - '0');
        if (at == start || part > 255)
            return false;
        // "10.20." gives Value 0x0A14, Parts 2 and EndsWithDot true.
        Value = Value << 8 | part;
        ++Parts;
        if (at == Text.size())
            return true;
        if (Text[at] != '.')
            return false;
        ++at;
        EndsWithDot = at == Text.size();
    }
    return Parts > 0;
}

TIpAddress FromIpv4(std::uint32_t Value, int Parts)
{
    TIpAddress address;
    // Moves the parts read to the top of High: 0x0A14 with two parts is shifted by 48 and becomes
    // 10.20.0.0. Parts must be 1 to 4, since 0 would shift by 64, which is undefined.
    address.High = static_cast<std::uint64_t>(Value) << (32 + 8 * (4 - Parts));
    return address;
}

std::optional<TIpAddress> Ipv4(std::string_view Text)
{
    std::uint32_t value = 0;
    int parts = 0;
    bool endsWithDot = false;
    if (!ReadIpv4Parts(Text, value, parts, endsWithDot) || parts != 4 || endsWithDot)
        return std::nullopt;
    return FromIpv4(value, 4);
}

std::optional<TIpAddress> Ipv6(std::string_view Text)
{
    char text[64];
    // inet_pton takes a NUL-terminated string, so the text needs a copy with room for the
    // terminator. A NUL inside the text would end it early and let the front part pass as the
    // whole.
    if (Text.size() >= sizeof text || Text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::memcpy(text, Text.data(), Text.size());
    text[Text.size()] = '\0';
    unsigned char bytes[16];
    if (::inet_pton(AF_INET6, text, bytes) != 1)
        return std::nullopt;
    TIpAddress address;
    address.V6 = true;
    for (int i = 0; i < 8; ++i) {
        address.High = address.High << 8 | bytes[i];
        address.Low = address.Low << 8 | bytes[8 + i];
    }
    return address;
}

bool StartsWithMappedPrefix(std::string_view Text)
{
    constexpr std::string_view prefix = "::ffff:";
    if (Text.size() <= prefix.size())
        return false;
    // Setting bit 0x20 turns F into f and leaves the colon as it is, so "::FFFF:" is accepted too.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((Text[i] | 0x20) != prefix[i])
            return false;
    return true;
}

TAddressBlock Block(const TIpAddress& Address, int Bits)
{
    TAddressBlock block;
    block.Bits = Bits;
    const int highBits = Bits < 64 ? Bits : 64;
    block.HighMask = highBits == 0 ? 0 : ~std::uint64_t{0} << (64 - highBits);
    block.LowMask = Bits <= 64 ? 0 : ~std::uint64_t{0} << (128 - Bits);
    block.Network = Address;
    block.Network.High &= block.HighMask;
    block.Network.Low &= block.LowMask;
    return block;
}

} // namespace

std::array<std::uint8_t, 16> TIpAddress::Bytes() const
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(High >> (56 - 8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(Low >> (56 - 8 * i));
    }
    return bytes;
}

std::optional<TIpAddress> ParseIpAddress(std::string_view Text)
{
    // The usual IPv4 address in one pass, which gives up at the first byte that does not fit.
    std::uint32_t value = 0;
    unsigned part = 0;
    int parts = 0;
    std::size_t digits = 0;
    bool dottedQuad = true;
    for (const char ch : Text) {
        if (IsDigit(ch) && digits < 3) {
            part = part * 10 + static_cast<unsigned>(ch - '0');
            ++digits;
        } else if (ch == '.' && digits > 0 && part <= 255 && parts < 3) {
            value = value << 8 | part;
            part = 0;
            digits = 0;
            ++parts;
        } else {
            dottedQuad = false;
            break;
        }
    }
    // A closing dot resets digits to 0, so "10.20.3." is refused here.
    if (dottedQuad && parts == 3 && digits > 0 && part <= 255)
        return FromIpv4(value << 8 | part, 4);
    // Host names and "-" leave here without the cost of inet_pton.
    if (Text.find(':') == std::string_view::npos)
        return std::nullopt;
    // The result has V6 false, so a mapped client falls into the same blocks as the plain IPv4
    // address. The 7 is the length of the prefix.
    if (StartsWithMappedPrefix(Text) && Text.find('.') != std::string_view::npos)
        return Ipv4(Text.substr(7));
    return Ipv6(Text);
}

std::optional<TAddressBlock> ParseAddressBlock(std::string_view Text)
{
    if (const std::size_t slash = Text.find('/'); slash != std::string_view::npos) {
        const std::string_view bits = Text.substr(slash + 1);
        const std::optional<TIpAddress> network = ParseIpAddress(Text.substr(0, slash));
        // The network must be a whole address, so "10.20./16" is refused. Three digits at most
        // keep value below 1000.
        if (!network || bits.empty() || bits.size() > 3)
            return std::nullopt;
        int value = 0;
        for (const char ch : bits) {
            if (!IsDigit(ch))
                return std::nullopt;
            value = value * 10 + (ch - '0');
        }
        if (value > (network->V6 ? 128 : 32))
            return std::nullopt;
        return Block(*network, value);
    }
    if (const std::optional<TIpAddress> address = ParseIpAddress(Text))
        return Block(*address, address->V6 ? 128 : 32);
    if (Text.find(':') == std::string_view::npos) {
        std::uint32_t value = 0;
        int parts = 0;
        bool endsWithDot = false;
        // Whole addresses were taken above, so four parts here mean a closing dot, as in
        // "10.20.3.4.", which is no prefix.
        if (!ReadIpv4Parts(Text, value, parts, endsWithDot) || parts > 3)
            return std::nullopt;
        return Block(FromIpv4(value, parts), 8 * parts);
    }
    // Whole groups ending in one colon: "2001:db8:" is 2001:db8::/32.
    if (Text.size() < 2 || Text.back() != ':' || Text.find("::") != std::string_view::npos)
        return std::nullopt;
    // The added colon makes "2001:db8:" into "2001:db8::", which inet_pton fills with zeros. As
    // the text holds no "::", each colon closes one group: two colons give 32 bits.
    const std::optional<TIpAddress> address = Ipv6(std::string(Text) + ":");
    int groups = 0;
    for (const char ch : Text)
        groups += ch == ':' ? 1 : 0;
    if (!address || groups > 7)
        return std::nullopt;
    return Block(*address, 16 * groups);
}
