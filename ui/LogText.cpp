// SPDX-License-Identifier: MIT
#include "LogText.h"

#include <QByteArray>

#include <string>

QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding)
{
    if (Encoding == TTextEncoding::Utf8)
        return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    const std::string text = Gb18030ToUtf8(Bytes);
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
