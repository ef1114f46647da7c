// SPDX-License-Identifier: MIT
#include "LogText.h"

#include "text/Utf8Text.h"

#include <QByteArray>

#include <string>

QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding)
{
    const std::string text = LogTextToUtf8(Bytes, Encoding);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEncodedText EncodeLogText(const QString& Text, TTextEncoding Encoding)
{
    const QByteArray utf8 = Text.toUtf8();
    std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (Encoding == TTextEncoding::Utf8)
        return {std::string(bytes), TEncodeError::eeNone};
    return Utf8ToGb18030(bytes);
}
