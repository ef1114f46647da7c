// SPDX-License-Identifier: MIT
#include "Application.h"

#include "AppSettings.h"
#include "MainWindow.h"
#include "logstore/LogUnit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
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
    InitLogUnit();

    // The application title names the program to the desktop and titles the message boxes.
    QApplication::setApplicationName(AppSettings::ApplicationTitle());
    auto frmMain = std::make_unique<TfrmMain>();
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

    FinalLogUnit();
    frmMain.reset(); // after the store: nothing in the window's destruction may use it
    return result;
}
