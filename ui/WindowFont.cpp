// SPDX-License-Identifier: MIT
#include "WindowFont.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

#include <algorithm>

// Builds a font from family names in order of preference, and enlarges a label whose text,
// measured in its own font, overflows its place.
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

void GrowToText(QLabel* Label)
{
    if (Label->text().isEmpty())
        return;
    const QRect room = Label->contentsRect();
    const int flags = int(Label->alignment()) | (Label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = QFontMetrics(Label->font()).boundingRect(room, flags, Label->text());
    // Only the shortfall is added, so margins are kept and no label shrinks: a 100 by 12 room
    // needing 90 by 30 grows by 0 and 18.
    Label->resize(Label->width() + std::max(0, needed.width() - room.width()),
                  Label->height() + std::max(0, needed.height() - room.height()));
}
