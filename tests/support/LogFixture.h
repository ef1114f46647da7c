// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"
#include "support/TempFile.h"

#include <string>
#include <string_view>
#include <vector>

// Loads Bytes as a log file into Log and returns what LoadFromFile returned.
inline bool LoadBytes(TWebLog& Log, std::string_view Bytes)
{
    TTempFile file(Bytes);
    return Log.LoadFromFile(file.Path());
}

// The fourteen field texts of record Index.
inline std::vector<std::string> FieldsOf(const TWebLog& Log, std::int32_t Index)
{
    std::vector<std::string> fields;
    const TLogRecord* record = Log.GetRecord(Index);
    for (int column = 0; record != nullptr && column < FieldCount; ++column)
        fields.emplace_back(record->Fields[column]);
    return fields;
}

inline std::string FieldOf(const TWebLog& Log, std::int32_t Index, int Column)
{
    const TLogRecord* record = Log.GetRecord(Index);
    return record == nullptr ? std::string("<no record>") : std::string(record->Fields[Column]);
}

// Columns the log declared, as a string of 14 '0'/'1' flags: easy to compare and to read.
inline std::string DeclaredColumns(const TWebLog& Log)
{
    std::string flags;
    for (int column = 0; column < FieldCount; ++column)
        flags += Log.HasField(column) ? '1' : '0';
    return flags;
}
