// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"

#include <string>
#include <vector>

// The name each file of a store goes by in the file column: the shortest tail of its path
// that no other file shares, so that the standard IIS layout (W3SVC1/u_ex160207.log beside
// W3SVC2/u_ex160207.log) reads apart while lone names stay short; an archive's entry follows
// its archive after ": ". Bytes as the file system gives them.
std::vector<std::string> DistinctFileNames(const std::vector<TLogFile>& Files);
