// SPDX-License-Identifier: MIT
#pragma once

#include "export/RecordWriter.h"
#include "view/LogView.h"

#include <string>
#include <vector>

// pelorin-query --follow: Ctrl+C must end it with its output flushed, so SIGINT and SIGTERM are
// not handled asynchronously but read from a descriptor. Blocks them in this thread and every
// thread started after (call it before any thread starts); the descriptor, or -1.
int TakeInterruptsAsEvents();

// Follows the files of View's last open (and, in the folders among Paths, the logs that
// appear) and writes each record that passes the view's filter as it arrives, until a
// signal arrives on InterruptFd. False when the output could not be written or following
// could not start (said on stderr).
bool FollowAndPrint(TLogView& View, const std::vector<std::string>& Paths, TRecordWriter& Out, int InterruptFd);
