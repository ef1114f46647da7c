// SPDX-License-Identifier: MIT
#include "DecodedUrl.h"

#include "KeywordFinder.h"
#include "text/PercentDecoding.h"

// Percent-decodes a URL field into a reused buffer, so the returned view lasts only until the next
// call.
std::optional<std::string_view> TDecodedUrl::Of(std::string_view Field, int Column, TTextEncoding Encoding)
{
    if (!IsDecodedUrlColumn(Column))
        return std::nullopt;
    const bool plusIsBlank = Column == colUriQuery;
    FText.clear();
    AppendPercentDecoded(Field, Encoding, plusIsBlank, FText);
    if (FText == Field)
        return std::nullopt;
    // Taken before the padding, so the view leaves out the added zeros.
    const std::size_t size = FText.size();
    FText.append(TKeywordFinder::ReadPastEnd, '\0');
    return std::string_view(FText.data(), size);
}
