// SPDX-License-Identifier: MIT
#pragma once

#include "RecordWriter.h"
#include "base/Progress.h"
#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"

#include <stop_token>

// Writes the header, then the records Rows names, in that order, to Writer: each record in its
// own file's encoding, after its file's name when the layout has that column. The one loop
// behind pelorin-query's output and the export to a file. False when Stop was requested; what
// was written so far stays in Writer, unflushed.
bool WriteRecords(TRecordWriter& Writer, const TWebLog& Log, const TIntegerList& Rows,
                  const TProgress& Progress = {}, std::stop_token Stop = {});
// The same records without the header: more records after those written (following).
bool WriteMoreRecords(TRecordWriter& Writer, const TWebLog& Log, const TIntegerList& Rows,
                      const TProgress& Progress = {}, std::stop_token Stop = {});
