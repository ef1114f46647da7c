// SPDX-License-Identifier: MIT
#include "SearchAddress.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Up to four dotted decimal parts from the start of Text; Parts is how many were read, and
// the result is false when something else than parts and dots stands there.
bool ReadIpv4Parts(std::string_view Text, std::array<std::uint8_t, 4>& Bytes, int& Parts, bool& EndsWithDot)
{
    Parts = 0;
    EndsWithDot = false;
    std::size_t at = 0;
    while (at < Text.size()) {
        if (Parts == 4)
            return false;
        int value = 0;
        std::size_t digits = 0;
        while (at < Text.size() && IsDigit(Text[at]) && digits < 4) {
            value = value * 10 + (Text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        Bytes[static_cast<std::size_t>(Parts++)] = static_cast<std::uint8_t>(value);
        if (at == Text.size())
            return true;
        if (Text[at] != '.')
            return false;
        ++at;
        EndsWithDot = at == Text.size();
    }
    return Parts > 0;
}

std::optional<TIpAddress> Ipv4(std::string_view Text)
{
    std::array<std::uint8_t, 4> bytes{};
    int parts = 0;
    bool endsWithDot = false;
    if (!ReadIpv4Parts(Text, bytes, parts, endsWithDot) || parts != 4 || endsWithDot)
        return std::nullopt;
    TIpAddress address;
    std::memcpy(address.Bytes.data(), bytes.data(), 4);
    return address;
}

std::optional<TIpAddress> Ipv6(std::string_view Text)
{
    char text[64];
    if (Text.size() >= sizeof text || Text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::memcpy(text, Text.data(), Text.size());
    text[Text.size()] = '\0';
    TIpAddress address;
    address.V6 = true;
    if (::inet_pton(AF_INET6, text, address.Bytes.data()) != 1)
        return std::nullopt;
    return address;
}

bool StartsWithMappedPrefix(std::string_view Text)
{
    constexpr std::string_view prefix = "::ffff:";
    if (Text.size() <= prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((Text[i] | 0x20) != prefix[i])
            return false;
    return true;
}

void ClearHostBits(TAddressBlock& Block)
{
    const int width = Block.Network.V6 ? 128 : 32;
    for (int bit = Block.Bits; bit < width; ++bit)
        Block.Network.Bytes[static_cast<std::size_t>(bit / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
}

} // namespace

std::optional<TIpAddress> ParseIpAddress(std::string_view Text)
{
    if (Text.find(':') == std::string_view::npos)
        return Ipv4(Text);
    if (StartsWithMappedPrefix(Text) && Text.find('.') != std::string_view::npos)
        return Ipv4(Text.substr(7));
    return Ipv6(Text);
}

bool TAddressBlock::Contains(const TIpAddress& Address) const
{
    if (Address.V6 != Network.V6)
        return false;
    const auto whole = static_cast<std::size_t>(Bits / 8);
    if (std::memcmp(Address.Bytes.data(), Network.Bytes.data(), whole) != 0)
        return false;
    if (Bits % 8 == 0)
        return true;
    const auto mask = static_cast<std::uint8_t>(0xFF00u >> (Bits % 8));
    return (Address.Bytes[whole] & mask) == Network.Bytes[whole];
}

std::optional<TAddressBlock> ParseAddressBlock(std::string_view Text)
{
    TAddressBlock block;
    if (const std::size_t slash = Text.find('/'); slash != std::string_view::npos) {
        const std::string_view bits = Text.substr(slash + 1);
        const std::optional<TIpAddress> network = ParseIpAddress(Text.substr(0, slash));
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
        block.Network = *network;
        block.Bits = value;
    } else if (const std::optional<TIpAddress> address = ParseIpAddress(Text)) {
        block.Network = *address;
        block.Bits = address->V6 ? 128 : 32;
    } else if (Text.find(':') == std::string_view::npos) {
        std::array<std::uint8_t, 4> bytes{};
        int parts = 0;
        bool endsWithDot = false;
        if (!ReadIpv4Parts(Text, bytes, parts, endsWithDot) || parts > 3)
            return std::nullopt;
        std::memcpy(block.Network.Bytes.data(), bytes.data(), 4);
        block.Bits = 8 * parts;
    } else {
        // Whole groups ending in one colon: "2001:db8:" is 2001:db8::/32.
        if (Text.size() < 2 || Text.back() != ':' || Text.find("::") != std::string_view::npos)
            return std::nullopt;
        const std::optional<TIpAddress> groupsAddress = Ipv6(std::string(Text) + ":");
        if (!groupsAddress)
            return std::nullopt;
        int groups = 0;
        for (const char ch : Text)
            groups += ch == ':' ? 1 : 0;
        if (groups > 7)
            return std::nullopt;
        block.Network = *groupsAddress;
        block.Bits = 16 * groups;
    }
    ClearHostBits(block);
    return block;
}
