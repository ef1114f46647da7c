// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// The machine's zone set to Zone (a TZ value: "EST5EDT,M3.2.0,M11.1.0" needs no zone files)
// for the guard's life, and TZ as it was afterwards.
class TZoneGuard {
public:
    explicit TZoneGuard(const char* Zone)
    {
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        ::setenv("TZ", Zone, 1);
        ::tzset();
    }
    ~TZoneGuard()
    {
        if (FOld)
            ::setenv("TZ", FOld->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TZoneGuard(const TZoneGuard&) = delete;
    TZoneGuard& operator=(const TZoneGuard&) = delete;

private:
    std::optional<std::string> FOld;
};

// New York's rules since 2007: 2024-03-10 07:00 UTC the clocks go from 02:00 EST to 03:00 EDT,
// 2024-11-03 06:00 UTC from 02:00 EDT back to 01:00 EST.
constexpr const char* NewYorkZone = "EST5EDT,M3.2.0,M11.1.0";
