// SPDX-License-Identifier: MIT
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

// Appends text to a raw buffer the caller has sized for it. The generator builds millions
// of lines; a bounds check or a string growth per field would cost more than the copying.
class TTextCursor {
public:
    explicit TTextCursor(char* At) : FAt(At) {}

    char* At() const { return FAt; }

    void Put(std::string_view Text)
    {
        std::memcpy(FAt, Text.data(), Text.size());
        FAt += Text.size();
    }
    void Put(char Ch) { *FAt++ = Ch; }

    void PutNumber(std::uint64_t Value)
    {
        // 20 digits hold any 64-bit value, and the caller's headroom covers them.
        FAt = std::to_chars(FAt, FAt + 20, Value).ptr;
    }

    // Two digits with a leading zero, as dates and times are written.
    void PutTwoDigits(unsigned Value)
    {
        FAt[0] = static_cast<char>('0' + Value / 10);
        FAt[1] = static_cast<char>('0' + Value % 10);
        FAt += 2;
    }

private:
    char* FAt;
};
