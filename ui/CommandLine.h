// SPDX-License-Identifier: MIT
#pragma once

#include "WindowLanguage.h"

#include <optional>
#include <string>
#include <vector>

// What "pelorin ..." was asked to do. Every option of the window is read here.
struct TWindowOptions {
    bool Help = false;
    bool Version = false;
    bool Follow = false; // follow the files as they are written (the "跟踪" toggle, for this run)
    std::optional<TWindowLanguage> Language; // --lang
    std::vector<std::string> Files; // logs and folders to open once the window shows
};

extern const char* const WindowUsage;

// Options may stand before or after the FILEs and "--" ends them. A word with one dash
// (-style fusion, -platform offscreen) is Qt's: QApplication takes the options it knows out of
// the arguments as it is made, so they are passed over here, and only what is left after that
// names files. On a usage error Error says what is wrong and the result is empty.
std::optional<TWindowOptions> ParseWindowOptions(const std::vector<std::string>& Args, std::string& Error);

// The answers given on the terminal, before any window (which needs a display): the usage
// for --help, "pelorin VERSION" for --version, a usage error with the usage. The exit status
// then, or nothing when the window is to start.
std::optional<int> AnswerOnTerminal(const std::vector<std::string>& Args);
