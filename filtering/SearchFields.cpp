// SPDX-License-Identifier: MIT
#include "SearchFields.h"

#include "logstore/LogRecord.h"
#include "text/CaseFold.h"
#include "text/TextEdit.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// Resolves the name typed before a colon to the column it reads, the kind of value it takes and,
// for moments, a bound. MakeNames gathers the header name, the alias and the caption of each
// column, then adds the names that belong to no single column. FindSearchField looks through that
// list. The aliases are indexed by column number, so their order must be that of FieldNames and
// FieldCaptions.
constexpr std::array<std::string_view, FieldCount> Aliases = {
    "date", "time", "method", "uri", "query", "ip", "status", "ua", "cookie", "host", "referer",
    "bytes-in", "bytes-out", "taken",
};

TFieldKind KindOfColumn(int Column)
{
    switch (Column) {
    case colDate: return TFieldKind::Date;
    case colTime: return TFieldKind::Time;
    case colClientIP: return TFieldKind::Address;
    case colStatus:
    case colBytesReceived:
    case colBytesSent:
    case colTimeTaken: return TFieldKind::Number;
    // A column not listed above is matched as text.
    default: return TFieldKind::Text;
    }
}

std::string Lower(std::string_view Text)
{
    std::string lower(Text);
    for (char& ch : lower)
        ch = AsciiLower(ch);
    return lower;
}

// Every name, in lower case, with its field.
std::vector<std::pair<std::string, TSearchField>> MakeNames()
{
    std::vector<std::pair<std::string, TSearchField>> names;
    for (int column = 0; column < FieldCount; ++column) {
        const TSearchField field{column, KindOfColumn(column)};
        const auto index = static_cast<std::size_t>(column);
        // Names that coincide within one column do no harm, as they carry the same field. Between
        // columns, the lower column number wins the lookup.
        for (const std::string_view name : {FieldNames[index], Aliases[index], TrimText(FieldCaptions[index])})
            names.emplace_back(Lower(name), field);
    }
    const TSearchField file{-1, TFieldKind::File};
    names.emplace_back("file", file);
    names.emplace_back("文件", file); // the caption of the list's file column
    names.emplace_back("when", TSearchField{-1, TFieldKind::Moment, TMomentBound::None});
    names.emplace_back("after", TSearchField{-1, TFieldKind::Moment, TMomentBound::After});
    names.emplace_back("before", TSearchField{-1, TFieldKind::Moment, TMomentBound::Before});
    return names;
}

} // namespace

std::optional<TSearchField> FindSearchField(std::string_view Name)
{
    // Built on the first call and only read afterwards. C++ makes this initialisation happen once
    // even when several threads arrive together.
    static const std::vector<std::pair<std::string, TSearchField>> names = MakeNames();
    const std::string lower = Lower(Name);
    for (const auto& [name, field] : names)
        if (name == lower)
            return field;
    return std::nullopt;
}
