// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string_view>

// The core's texts in the window's language. The core stays free of Qt and words what it tells
// the user in Chinese: a message begins with one of its fixed leads (logstore/LoadMessages.h,
// export/ExportMessages.h), followed by a path or a line, which the window words again with
// tr(). A message without a known lead is shown as it is. Search errors and warnings come in
// either language from the core itself (SearchErrorText).
QString CoreMessageText(std::string_view Message);
// The list's caption of a column (a TLogColumn) in the window's language. The Chinese captions
// stay names of their columns in the search box whatever the language.
QString ColumnCaption(int Column);
