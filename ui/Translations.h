// SPDX-License-Identifier: MIT
#pragma once

#include "WindowLanguage.h"
#include "filtering/SearchError.h"

#include <optional>

// The language the window speaks now. Setting it installs the window's texts of that language
// and Qt's own (buttons, file dialog, standard messages) in place of those before, and the
// locale that writes numbers and dates in Qt's dialogs; every widget then hears
// QEvent::LanguageChange and words itself anew. Needs the application object. False when
// Qt's own texts of the language are not installed: Qt's English stays.
bool SetWindowLanguage(TWindowLanguage Language);
TWindowLanguage WindowLanguage();
// The language the core's messages (search errors, warnings) are asked for in.
TMessageLanguage CoreMessageLanguage();

// The language to start in: the command line's, else PELORIN_LANG's, else the one the user
// chose last (settings), else Chinese.
TWindowLanguage StartLanguage(std::optional<TWindowLanguage> FromCommandLine);
// Keeps the user's choice for the next start.
void SaveLanguageChoice(TWindowLanguage Language);
