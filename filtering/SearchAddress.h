// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A client address as a 128-bit big-endian number in two halves: IPv4 in the top 32 bits of
// High, or IPv6 in all of them.
struct TIpAddress {
    bool V6 = false;
    std::uint64_t High = 0;
    std::uint64_t Low = 0;

    // The sixteen bytes in network order (IPv4: the first four).
    std::array<std::uint8_t, 16> Bytes() const;
};

// The address a record's c-ip holds: four decimal parts of one to three digits up to 255,
// the same after "::ffff:" (how a dual-stack server writes an IPv4 client), or IPv6 text as
// inet_pton reads it. Anything else (a host name, "-", a zone after "%") is no address.
// Called for every record a term on the address tests: IPv4 is read in one pass.
std::optional<TIpAddress> ParseIpAddress(std::string_view Text);

// The addresses whose first Bits bits are those of Network.
struct TAddressBlock {
    TIpAddress Network; // host bits zero
    int Bits = 0;
    std::uint64_t HighMask = 0; // the first Bits bits of the two halves
    std::uint64_t LowMask = 0;

    bool Contains(const TIpAddress& Address) const
    {
        return Address.V6 == Network.V6 && ((Address.High ^ Network.High) & HighMask) == 0 &&
               ((Address.Low ^ Network.Low) & LowMask) == 0;
    }
};

// A typed address: a whole address (one address), a subnet in CIDR form (10.20.0.0/16,
// 2001:db8::/32; host bits are ignored), or a prefix of whole parts: one to three IPv4 parts
// with or without a closing dot (10.20. and 10.20 are 10.20.0.0/16), or IPv6 groups ending
// in one colon (2001:db8: is 2001:db8::/32).
std::optional<TAddressBlock> ParseAddressBlock(std::string_view Text);
