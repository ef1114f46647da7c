// SPDX-License-Identifier: MIT
// Quitting with Ctrl+Q while the statistics panel counts: the program ends cleanly, with its
// settings saved. The count's worker reads the store and the rows, so it must be stopped and
// joined before either goes, whatever order the program tears down in. A plain program, as
// it runs the real application from start to end.
#include "Application.h"
#include "MainWindow.h"
#include "StatsPanel.h"
#include "base/HelperThread.h"
#include "support/TempFile.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>
#include <thread>

namespace {

int Failures = 0;

void Check(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "FAIL: %s\n", What);
        ++Failures;
    }
}

// Enough records for a count that goes on a while.
std::string LargeLog()
{
    std::string text = "#Fields: date time cs-uri-stem c-ip cs(User-Agent) cs(Referer) sc-status sc-bytes time-taken\n";
    for (int i = 0; i < 400000; ++i)
        text += "2026-03-01 10:" + std::to_string(10 + i % 50) + ":00 /p" + std::to_string(i % 9973) + ".html 10.0." +
                std::to_string(i % 251) + "." + std::to_string(i % 199) + " Mozilla/" + std::to_string(i % 977) +
                " http://r" + std::to_string(i % 4999) + ".cn/ " + std::to_string(200 + i % 5) + " " +
                std::to_string(i % 100000) + " " + std::to_string(i % 3000) + "\n";
    return text;
}

TfrmMain* TheWindow = nullptr;

// The count asks for its helper as it begins: Ctrl+Q is pressed then, while it counts.
std::jthread QuitAsTheCountBegins(std::function<void()> Work)
{
    QMetaObject::invokeMethod(
        TheWindow, [] { QTest::keyClick(TheWindow, Qt::Key_Q, Qt::ControlModifier); }, Qt::QueuedConnection);
    return std::jthread(std::move(Work));
}

} // namespace

int main()
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    const TTempFile log(LargeLog());
    std::string program = "pelorin";
    std::string path = log.Path();
    char* argv[] = {program.data(), path.data(), nullptr};
    int argc = 2;

    bool counting = false;
    const int result = RunApplication(argc, argv, [&](TfrmMain& Window) {
        auto* poll = new QTimer(&Window);
        QObject::connect(poll, &QTimer::timeout, &Window, [&counting, &Window, poll] {
            if (Window.Busy() || Window.StatusPanelText(1) != QStringLiteral("总条数: 400000"))
                return;
            poll->stop();
            // Showing the panel starts the count.
            TheWindow = &Window;
            SetHelperThreadStart(QuitAsTheCountBegins);
            Window.findChild<QAction*>(QStringLiteral("mViewStats"))->trigger();
            counting = Window.findChild<TStatsPanel*>(QStringLiteral("dckStats"))->Computing();
        });
        poll->start(5);
    });

    Check(result == 0, "exit status 0");
    Check(counting, "the panel was counting when the quit came");
    QSettings saved(settings.path() + QStringLiteral("/Pelorin/Pelorin.ini"), QSettings::IniFormat);
    Check(saved.value(QStringLiteral("StatsPanel/Visible")).toBool(), "the settings were saved");
    std::printf("%s\n", Failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return Failures == 0 ? 0 : 1;
}
