// SPDX-License-Identifier: MIT
// The real start-up and shut-down: a log named on the command line loads, the window
// closes, and the store is freed after the window. Run under the sanitizers,
// this is the check that nothing leaks and nothing is used after it was freed.
#include "Application.h"
#include "MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

int Failures = 0;

void Check(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "FAIL: %s\n", What);
        ++Failures;
    }
}

} // namespace

int main()
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    std::string program = "pelorin";
    std::string log = PELORIN_TEST_DATA "/iis/lnav-logfile_w3c_big.0";
    char* argv[] = {program.data(), log.data(), nullptr};
    int argc = 2;

    bool loaded = false;
    const int result = RunApplication(argc, argv, [&](TfrmMain& Window) {
        Check(QApplication::applicationName() == QStringLiteral("Varnesk Pelorin"), "application title");
        Check(QApplication::activeModalWidget() == nullptr, "no message before the window");
        auto* poll = new QTimer(&Window);
        QObject::connect(poll, &QTimer::timeout, &Window, [&loaded, &Window, poll] {
            if (Window.Busy() || Window.View().Store().Count() == 0)
                return;
            poll->stop();
            loaded = Window.StatusPanelText(1) == QStringLiteral("总条数: 210");
            Window.close();
        });
        poll->start(5);
    });

    Check(result == 0, "exit status 0");
    Check(loaded, "the log named on the command line was loaded and filtered");
    std::printf("%s\n", Failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return Failures == 0 ? 0 : 1;
}
