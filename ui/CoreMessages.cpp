// SPDX-License-Identifier: MIT
#include "CoreMessages.h"

#include "export/ExportMessages.h"
#include "logstore/LoadMessages.h"
#include "logstore/LogRecord.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

// Each lead of the core beside the same text marked for translation: they must stay equal.
constexpr std::pair<std::string_view, const char*> Leads[] = {
    {BadHeaderMessage, QT_TRANSLATE_NOOP("CoreMessages", "无法解析日志标题: ")},
    {OutOfMemoryMessage, QT_TRANSLATE_NOOP("CoreMessages", "内存不足，日志文件未能完整载入: ")},
    {CannotCreateExportMessage, QT_TRANSLATE_NOOP("CoreMessages", "无法在此文件夹中创建导出文件: ")},
    {CannotWriteExportMessage, QT_TRANSLATE_NOOP("CoreMessages", "无法写入导出文件: ")},
    {ExportFailedMessage, QT_TRANSLATE_NOOP("CoreMessages", "写入导出文件时出错，未留下文件: ")},
};
// The match is made on the first text and the translation looked up by the second, so a lead
// changed on one side alone stops the build.
static_assert(std::all_of(std::begin(Leads), std::end(Leads),
                          [](const auto& Lead) { return Lead.first == std::string_view(Lead.second); }));

// The captions that are Chinese, likewise; the others are column names and stay as they are.
constexpr std::pair<int, const char*> Captions[] = {
    {colBytesReceived, QT_TRANSLATE_NOOP("CoreMessages", "上传(K)")},
    {colBytesSent, QT_TRANSLATE_NOOP("CoreMessages", "下载(K)")},
    {colTimeTaken, QT_TRANSLATE_NOOP("CoreMessages", "耗时(毫秒)")},
};

// The length is passed along because a string_view need not end in a null character.
QString Utf8Text(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

} // namespace

QString CoreMessageText(std::string_view Message)
{
    // Only the lead is translated. The rest, such as a path, is appended as it came, and the first
    // lead that fits wins.
    for (const auto& [lead, source] : Leads)
        if (Message.starts_with(lead))
            return QCoreApplication::translate("CoreMessages", source) + Utf8Text(Message.substr(lead.size()));
    return Utf8Text(Message);
}

QString ColumnCaption(int Column)
{
    // Column must be an index into FieldCaptions, since it is not checked here.
    const std::string_view caption = FieldCaptions[static_cast<std::size_t>(Column)];
    // The caption has to match as well as the number, so one worded differently from its marked
    // text is shown as it stands.
    for (const auto& [column, source] : Captions)
        if (column == Column && caption == std::string_view(source))
            return QCoreApplication::translate("CoreMessages", source);
    return Utf8Text(caption);
}
