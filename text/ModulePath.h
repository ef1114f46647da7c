// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

// The folder of the running executable, with a trailing slash, and the folder of the module
// whose code runs (here the same file). Both are set once at start-up by InitMyUnit.
extern std::string AppPath;
extern std::string ModulePath;

std::string GetAppPath();
std::string GetModulePath();

// The module folder of ModuleFile: its folder when that exists, otherwise a warning through
// the hook and then GetAppPath. GetModulePath calls it with the executable's file name.
std::string GetModulePathOf(const std::string& ModuleFile);

// The warning of GetModulePath. The core has no GUI: by default the text goes to stderr, and
// the window installs a hook that shows it in a message box.
using TPathWarningHook = std::function<void(const std::string& Text, const std::string& Caption)>;
void SetPathWarningHook(TPathWarningHook Hook);

// Module start and end: fills AppPath, then ModulePath; empties both.
void InitMyUnit();
void FinalMyUnit();
