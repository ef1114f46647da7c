// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TfrmMain;

// The whole life of the program: the application title, the session, its view and the main
// window, the event loop, and the teardown in reverse, the window first and the store last.
// "pelorin FILE..." opens the files once the window shows; --help and --version are answered
// on the terminal without a window (CommandLine.h). Started, when given, runs once the window
// is up (tests); else PELORIN_QUIT_AFTER_LOAD may close it after the load (QuitAfterLoad.h).
// Puts the window in Chinese, with Qt's own Chinese texts (buttons, file dialog, standard
// messages), so that the whole window speaks one language. False when Qt's are not installed:
// Qt's English stays. "pelorin --lang" and PELORIN_LANG choose the language at start.
bool InstallQtTranslations();

int RunApplication(int& Argc, char** Argv, const std::function<void(TfrmMain&)>& Started = {});
