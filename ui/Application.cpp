// SPDX-License-Identifier: MIT
#include "Application.h"

#include "AppSettings.h"
#include "CommandLine.h"
#include "EventLoopWaiter.h"
#include "MainWindow.h"
#include "QuitAfterLoad.h"
#include "Translations.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

bool InstallQtTranslations() { return SetWindowLanguage(TWindowLanguage::Chinese); }

namespace {

std::vector<std::string> Arguments(int Argc, char** Argv) { return {Argv + 1, Argv + Argc}; }

// The options, read once QApplication took its own out of Argv. The words left passed the
// first reading, so they pass this one.
TWindowOptions WindowOptions(int Argc, char** Argv)
{
    std::string error;
    return ParseWindowOptions(Arguments(Argc, Argv), error).value_or(TWindowOptions{});
}

QStringList FilesToOpen(const TWindowOptions& Options)
{
    QStringList files;
    for (const std::string& file : Options.Files)
        files << QFile::decodeName(QByteArray::fromStdString(file));
    return files;
}

} // namespace

int RunApplication(int& Argc, char** Argv, const std::function<void(TfrmMain&)>& Started)
{
    if (const std::optional<int> status = AnswerOnTerminal(Arguments(Argc, Argv)))
        return *status;
    QApplication application(Argc, Argv);
    const TWindowOptions options = WindowOptions(Argc, Argv);
    const QStringList files = FilesToOpen(options);

    // The window's texts and Qt's own, and the numbers, sizes and dates of Qt's dialogs, in one
    // language.
    SetWindowLanguage(StartLanguage(options.Language));

    // The application title names the program to the desktop and titles the message boxes.
    QApplication::setApplicationName(AppSettings::ApplicationTitle());
    // The session owns the store and every thread that reads it; the view what is shown; the
    // window only shows it. They go in the other order: the window's end stops the statistics,
    // the session's joins the worker before the store is freed.
    TEventLoopWaiter waiter;
    TLogSession session(waiter);
    TLogView view(session);
    auto frmMain = std::make_unique<TfrmMain>(view);
    frmMain->show();
    if (options.Follow)
        frmMain->FollowFromStart();
    if (!files.isEmpty())
        QTimer::singleShot(0, frmMain.get(), [window = frmMain.get(), files] { window->OpenFiles(files); });
    const std::function<void(TfrmMain&)> started = Started ? Started : QuitAfterLoadHook(!files.isEmpty());
    if (started)
        QTimer::singleShot(0, frmMain.get(), [&started, window = frmMain.get()] { started(*window); });
    const int result = QApplication::exec();
    frmMain.reset();
    return result;
}
