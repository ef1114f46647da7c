// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// What the loader, and the follower after it, tell the user; the path or the line follows.
// The window words each lead in its own language (ui/CoreMessages.cpp).
inline constexpr std::string_view BadHeaderMessage = "无法解析日志标题: ";
inline constexpr std::string_view OutOfMemoryMessage = "内存不足，日志文件未能完整载入: ";
