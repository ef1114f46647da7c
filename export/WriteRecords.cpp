// SPDX-License-Identifier: MIT
#include "WriteRecords.h"

#include <string>
#include <vector>

// Feeds records from a log to a TRecordWriter in the order of a list of indexes, with or without
// the header line first. The header and the records share one writer, so its layout decides
// whether file names are collected, and its encoding is set anew before each record.
bool WriteRecords(TRecordWriter& Writer, const TWebLog& Log, const TIntegerList& Rows,
                  const TProgress& Progress, std::stop_token Stop)
{
    Writer.WriteHeader();
    return WriteMoreRecords(Writer, Log, Rows, Progress, Stop);
}

bool WriteMoreRecords(TRecordWriter& Writer, const TWebLog& Log, const TIntegerList& Rows,
                      const TProgress& Progress, std::stop_token Stop)
{
    std::vector<std::string> fileNames;
    if (Writer.Layout().FileColumn)
        for (const TLogFile& file : Log.Files())
            fileNames.push_back(file.ColumnText());
    TProgressReporter progress(Progress);
    constexpr std::int32_t checkEvery = 4096;
    const std::int32_t count = Rows.Count();
    for (std::int32_t row = 0; row < count; ++row) {
        const std::int32_t index = Rows.GetItem(row);
        // An index that yields no record is passed over and leaves no line.
        if (const TLogRecord* record = Log.GetRecord(index)) {
            Writer.SetEncoding(Log.EncodingOf(index)); // each file's bytes in its own encoding
            Writer.WriteRecord(index, *record,
                               fileNames.empty() ? std::string_view() : fileNames[Log.FileIndexOf(index)]);
        }
        if (row % checkEvery == checkEvery - 1) {
            if (Stop.stop_requested())
                return false;
            progress.ReportDone(row, count);
        }
    }
    // A stop requested after the last check still gives false here.
    return !Stop.stop_requested();
}
