// SPDX-License-Identifier: MIT
#pragma once

#include "FilterSettings.h"

#include <string>

// The question of Settings (the quick filters and the search text, free text or an
// expression) as a condition for the WHERE clause of a query on the table of
// docs/LOG-STORE.md in ClickHouse: the records it selects are those pelorin-query shows, for
// a UTF-8 log read in the log's clock. Throws ESearchError as CompileSearch does. A bare
// word is classified as in a log that declares every column: in the table an undeclared
// column is an empty text, which the condition cannot tell from a declared empty one.
std::string ClickHouseCondition(const TFilterSettings& Settings);
