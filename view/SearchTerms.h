// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Terms of the search language (README, "Searching") that the fronts write for the user: the
// row menu's "排除" items, a click in the statistics, the file filter. Values are UTF-8 text
// as the list shows them.

enum class TTermUse : unsigned char {
    Exactly, // column:="value" (numbers and addresses as they stand): the records with that value
    Exclude, // -column:"value": leaves out the records whose value contains it
};

// The term of Column (a TLogColumn) and Value. Text is quoted, a quote inside it doubled.
std::string ColumnTerm(int Column, std::string_view Value, TTermUse Use);
// The term of the records of one file: FilePath is the file column's text (path:entry).
std::string FileTerm(std::string_view FilePath);
// Text with Term added as one more condition (blanks join terms that must all hold).
std::string WithTerm(std::string_view Text, std::string_view Term);
