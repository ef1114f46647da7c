// SPDX-License-Identifier: MIT
#include "SearchTerms.h"

#include "logstore/LogRecord.h"

namespace {

std::string Quoted(std::string_view Value)
{
    std::string quoted = "\"";
    for (const char c : Value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// The alias a term names the column by.
const char* ColumnName(int Column)
{
    switch (Column) {
    case colDate: return "date";
    case colTime: return "time";
    case colMethod: return "method";
    case colUriStem: return "uri";
    case colUriQuery: return "query";
    case colClientIP: return "ip";
    case colStatus: return "status";
    case colUserAgent: return "ua";
    case colCookie: return "cookie";
    case colHost: return "host";
    case colReferer: return "referer";
    case colBytesReceived: return "bytes-in";
    case colBytesSent: return "bytes-out";
    case colTimeTaken: return "taken";
    default: return "uri";
    }
}

// A status or an address as typed reads as a number or an address; anything else a log may
// hold there (a hostile "-" or blank) is quoted, and said as an error if it is no value.
bool Plain(std::string_view Value)
{
    if (Value.empty())
        return false;
    for (const char c : Value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':'))
            return false;
    return true;
}

} // namespace

std::string ColumnTerm(int Column, std::string_view Value, TTermUse Use)
{
    const bool valueColumn = Column == colStatus || Column == colClientIP;
    std::string term = Use == TTermUse::Exclude ? "-" : "";
    term += ColumnName(Column);
    term += ':';
    if (valueColumn && Plain(Value))
        return term + std::string(Value);
    if (Use == TTermUse::Exactly)
        term += '=';
    return term + Quoted(Value);
}

std::string FileTerm(std::string_view FilePath) { return "file:=" + Quoted(FilePath); }

std::string WithTerm(std::string_view Text, std::string_view Term)
{
    const std::size_t end = Text.find_last_not_of(" \t");
    if (end == std::string_view::npos)
        return std::string(Term);
    return std::string(Text.substr(0, end + 1)) + ' ' + std::string(Term);
}
