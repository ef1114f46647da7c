// SPDX-License-Identifier: MIT
#pragma once

#include "base/Version.h"

#include <QString>

// The settings of this build that the windows show: one place to change them.
namespace AppSettings {

// The application title: titles every message box and names the program to the desktop.
inline QString ApplicationTitle() { return QStringLiteral("Varnesk Pelorin"); }
// The window's caption carries the two names the other way round.
inline QString MainCaption() { return QStringLiteral("Pelorin Varnesk"); }
// project()'s version in CMakeLists.txt, which pelorin --version says too.
inline QString Version() { return QString::fromLatin1(PelorinVersion); }
// What the status bar says in its fourth panel while it has nothing else to say.
inline QString StatusBarBrand() { return QStringLiteral("Varnesk  Pelorin"); }
inline QString HomePageUrl() { return QStringLiteral("https://pelorin.example.org/"); }
inline QString RecommendedSiteUrl() { return QStringLiteral("https://www.iis.net/"); }
// Marked for translation in the context of the About box, which shows it.
inline constexpr const char* RecommendationText = QT_TRANSLATE_NOOP("TfrmAbout", "IIS 官方站点：日志字段与配置的权威说明");

} // namespace AppSettings
