// SPDX-License-Identifier: MIT
#include "LogText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Opening a GB18030 converter costs far more than a cell: keep one per thread. Stateless,
// so that a character cut at the end of one cell never reaches into the next.
QStringDecoder& Gb18030Decoder()
{
    thread_local QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringEncoder& Gb18030Encoder()
{
    thread_local QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder;
}

} // namespace

QString DecodeLogText(std::string_view Bytes, TTextEncoding Encoding)
{
    const auto size = static_cast<qsizetype>(Bytes.size());
    if (Encoding == TTextEncoding::Utf8)
        return QString::fromUtf8(Bytes.data(), size);
    QStringDecoder& decoder = Gb18030Decoder();
    if (!decoder.isValid()) // no GB18030 in this Qt: show the bytes as Latin-1 rather than nothing
        return QString::fromLatin1(Bytes.data(), size);
    return decoder.decode(QByteArrayView(Bytes.data(), size));
}

std::string EncodeLogText(const QString& Text, TTextEncoding Encoding)
{
    if (Encoding == TTextEncoding::Utf8)
        return Text.toStdString();
    QStringEncoder& encoder = Gb18030Encoder();
    if (!encoder.isValid())
        return Text.toStdString();
    const QByteArray bytes = encoder.encode(Text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
