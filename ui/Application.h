// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TfrmMain;

// The whole life of the program: modules up in order (the path globals, then the log store
// and the crawler list), the application title, the main window, the event loop, and the
// teardown in reverse, the store freed before the window is destroyed. "pelorin FILE" opens
// FILE once the window shows. Started, when given, runs once the window is up (tests).
// Loads Qt's own Chinese texts (buttons, file dialog, standard messages), so that the whole
// window speaks one language. False when they are not installed: Qt's English stays.
bool InstallQtTranslations();

int RunApplication(int& Argc, char** Argv, const std::function<void(TfrmMain&)>& Started = {});
