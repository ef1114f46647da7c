// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

// The windows' font: "宋体" at a size in pixels. It is asked for first; Linux rarely has it,
// so the families that follow are CJK fonts that Debian ships, WenQuanYi Micro Hei (which
// the install script brings) among them, and every Chinese caption renders.
QFont SongTiFont(int PixelSize, bool Bold = false);
