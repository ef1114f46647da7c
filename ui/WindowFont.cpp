// SPDX-License-Identifier: MIT
#include "WindowFont.h"

#include <QStringList>

QFont SongTiFont(int PixelSize, bool Bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    return font;
}
