// SPDX-License-Identifier: MIT
#pragma once

#include "MainWindow.h"
#include "logstore/LogUnit.h"
#include "support/TempFile.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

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
