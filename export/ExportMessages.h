// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// What an export that fails tells the user; the file's path follows, then the system's reason.
// The window words each lead in its own language (ui/CoreMessages.cpp).
inline constexpr std::string_view CannotCreateExportMessage = "无法在此文件夹中创建导出文件: ";
inline constexpr std::string_view CannotWriteExportMessage = "无法写入导出文件: ";
inline constexpr std::string_view ExportFailedMessage = "写入导出文件时出错，未留下文件: ";
