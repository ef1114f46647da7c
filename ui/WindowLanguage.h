// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

// The languages the window speaks. Its texts are written in Chinese, the language it starts in;
// English is a translation built into the program (i18n/pelorin_en.ts).
enum class TWindowLanguage : unsigned char { Chinese, English };

// "zh" or "en", as --lang, PELORIN_LANG and the settings name them; nothing for another word.
std::optional<TWindowLanguage> LanguageNamed(std::string_view Name);
std::string_view LanguageName(TWindowLanguage Language);
