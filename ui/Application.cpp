// SPDX-License-Identifier: MIT
#include "Application.h"

#include "AppSettings.h"
#include "EventLoopWaiter.h"
#include "MainWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <memory>

bool InstallQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int RunApplication(int& Argc, char** Argv, const std::function<void(TfrmMain&)>& Started)
{
    QApplication application(Argc, Argv);

    InstallQtTranslations();
    // Numbers, sizes and dates in Qt's own dialogs as the window's language writes them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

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
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        QTimer::singleShot(0, frmMain.get(), [window = frmMain.get(), files = arguments.mid(1)] {
            window->OpenFiles(files);
        });
    }
    if (Started)
        QTimer::singleShot(0, frmMain.get(), [&Started, window = frmMain.get()] { Started(*window); });
    const int result = QApplication::exec();
    frmMain.reset();
    return result;
}
