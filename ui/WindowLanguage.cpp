// SPDX-License-Identifier: MIT
#include "WindowLanguage.h"

// Turns short names into languages and back; the match is exact, so "EN" or an empty name gives
// nothing.
std::optional<TWindowLanguage> LanguageNamed(std::string_view Name)
{
    if (Name == "zh")
        return TWindowLanguage::Chinese;
    if (Name == "en")
        return TWindowLanguage::English;
    return std::nullopt;
}

std::string_view LanguageName(TWindowLanguage Language) { return Language == TWindowLanguage::English ? "en" : "zh"; }
