// SPDX-License-Identifier: MIT
#pragma once

#include "RecordWriter.h"
#include "base/Progress.h"
#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

// An export that could not be written; the text says what went wrong, for the user.
class EExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TExportProgress = TProgress;

// Writes the records Rows names, in that order, to Target in Layout (header first). The file
// is written beside Target under a temporary name and renamed at the end, so Target is
// either the whole export or untouched. False when Stop was requested: nothing is left
// behind. Throws EExportError when the file cannot be made, written or renamed, again
// leaving nothing behind.
bool ExportRecords(const std::string& Target, const TWebLog& Log, const TIntegerList& Rows,
                   const TExportLayout& Layout, const TExportProgress& Progress = {}, std::stop_token Stop = {});
