// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Why a search expression cannot be run. The window names it in Chinese next to the box,
// pelorin-query in English on stderr; either way nothing is walked and the list stays as it was.
enum class TSearchErrorKind : std::uint8_t {
    UnclosedQuote,        // a quote without its closing quote
    UnmatchedParenthesis, // Subject: the parenthesis that has no partner
    MissingTerm,          // Subject: the operator or the parentheses that lack a term
    EmptyQuotes,          // "" as a term of its own
    MissingValue,         // Subject: the column name as typed
    UnknownColumn,        // Subject: the name as typed
    BadNumber,            // Subject: the value, Detail: the column name as typed
    BadDate,
    BadTime,
    BadMoment,
    BadAddress,
    BadRange,             // Subject: the range, which ends before it begins
    BadRegex,             // Subject: the pattern, Detail: RE2's reason
    OperatorNotAllowed,   // Subject: the operator, Detail: the column name as typed
    TooDeep,              // parentheses and negations nest deeper than MaxSearchNesting
};

struct TSearchError {
    TSearchErrorKind Kind;
    std::string Subject;
    std::string Detail;
};

enum class TMessageLanguage : std::uint8_t { Chinese, English };

std::string SearchErrorText(const TSearchError& Error, TMessageLanguage Language);

// Thrown by the parser and by CompileSearch. what() is the Chinese text, as the window shows
// the messages of the core; pelorin-query asks for the English one.
class ESearchError : public std::runtime_error {
public:
    explicit ESearchError(TSearchError Error);
    const TSearchError& Error() const { return FError; }

private:
    TSearchError FError;
};

// Not an error, but the fronts say so: a term reads a column that no loaded file declares
// (Column), so it holds for no record; or a text without column terms begins a word with a
// name and a colon that names no column (Name), so the whole text is searched as free text.
struct TSearchWarning {
    int Column = -1; // a TLogColumn, or -1
    std::string Name = {};
};

std::string SearchWarningText(const TSearchWarning& Warning, TMessageLanguage Language);
