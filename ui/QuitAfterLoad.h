// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TfrmMain;

// A check that an installed build starts, for scripts without a user (the package's check):
// with PELORIN_QUIT_AFTER_LOAD=1 in the environment the window closes as soon as it has
// loaded the files named on the command line, or at once when none is named. The program
// then exits with 0, or with 1 when a message box is up (a file could not be read, the
// memory question) or the files gave no record. Empty when the variable is not set.
std::function<void(TfrmMain&)> QuitAfterLoadHook(bool FilesNamed);
