// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

// The windows' font: "宋体" at a size in pixels. It is asked for first; Linux rarely has it,
// so the families that follow are CJK fonts that Debian ships, WenQuanYi Micro Hei (which
// the install script brings) among them, and every Chinese caption renders.
QFont SongTiFont(int PixelSize, bool Bold = false);

class QLabel;

// The designed places fit the 12-pixel bitmap 宋体 of the original desktop; the fonts found
// here are taller and wider. Grows Label, keeping its top left, until its whole text fits.
void GrowToText(QLabel* Label);
