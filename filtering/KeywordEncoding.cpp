// SPDX-License-Identifier: MIT
#include "KeywordEncoding.h"

// Copies the keyword for UTF-8; any other encoding value goes through the GB18030 converter.
TEncodedText KeywordInLogEncoding(std::string_view Utf8Text, TTextEncoding LogEncoding)
{
    if (LogEncoding == TTextEncoding::Utf8)
        return {std::string(Utf8Text), TEncodeError::eeNone};
    return Utf8ToGb18030(Utf8Text);
}
