// SPDX-License-Identifier: MIT
#pragma once

#include "LogGenerator.h"

#include <string>

// Runs Generator to its end into the file Path (created or truncated); false with the
// reason in Error when the file cannot be written.
bool WriteGeneratedLog(TLogGenerator& Generator, const std::string& Path, std::string& Error);
