// SPDX-License-Identifier: MIT
#pragma once

#include "MainWindow.h"
#include "logstore/LogUnit.h"
#include "support/TempFile.h"

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

// The modules a window needs, and a settings folder of the test's own, for one test program.
class TUiTestModules {
public:
    TUiTestModules()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettings.path());
        InitLogUnit();
    }
    ~TUiTestModules() { FinalLogUnit(); }
    TUiTestModules(const TUiTestModules&) = delete;
    TUiTestModules& operator=(const TUiTestModules&) = delete;

    QString SettingsFile() const { return FSettings.path() + QStringLiteral("/Pelorin/Pelorin.ini"); }

private:
    QTemporaryDir FSettings;
};

template <typename TWidget>
TWidget* Child(const QObject& Parent, const char* Name)
{
    auto* widget = Parent.findChild<TWidget*>(QLatin1String(Name));
    if (widget == nullptr)
        qFatal("no child named %s", Name);
    return widget;
}

// Whether a widget, painted, shows some pixel of exactly Colour.
inline bool PaintsColour(QWidget& Widget, const QColor& Colour)
{
    const QImage image = Widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == Colour)
                return true;
    return false;
}

// Four records of four kinds: a page, an image, a 404 from a crawler, a POST.
inline constexpr std::string_view SmallLog =
    "#Fields: date time cs-method cs-uri-stem c-ip sc-status cs(User-Agent)\n"
    "2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla\n"
    "2026-03-01 10:00:01 GET /logo.png 10.0.0.1 304 Mozilla\n"
    "2026-03-01 10:00:02 GET /a&b.html 10.0.0.2 404 Googlebot\n"
    "2026-03-01 10:00:03 POST /login.aspx 10.0.0.3 2000 Opera\n";

inline QStringList Texts(std::initializer_list<const char*> Items)
{
    QStringList texts;
    for (const char* item : Items)
        texts << QString::fromUtf8(item);
    return texts;
}

// Drags Urls onto Target and, when it accepts them, drops them; whether it accepted.
inline bool DropUrls(QWidget& Target, const QList<QUrl>& Urls)
{
    const auto data = std::make_unique<QMimeData>();
    data->setUrls(Urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Target, &drop);
    return true;
}

// Loads Bytes into the global store.
inline bool LoadIntoStore(std::string_view Bytes)
{
    TTempFile file(Bytes);
    return WebLog->LoadFromFile(file.Path());
}

// The text of the message box that Action shows, closed once read; empty if none. Title,
// when given, receives the box's title.
inline QString MessageOf(const std::function<void()>& Action, QString* Title = nullptr)
{
    QString text;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            if (Title != nullptr)
                *Title = box->windowTitle();
            box->accept();
        }
    });
    watcher.start(0);
    Action();
    return text;
}
