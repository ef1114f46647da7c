// SPDX-License-Identifier: MIT
#include "QuitAfterLoad.h"

#include "MainWindow.h"

#include <QApplication>
#include <QTimer>

std::function<void(TfrmMain&)> QuitAfterLoadHook(bool FilesNamed)
{
    if (qEnvironmentVariable("PELORIN_QUIT_AFTER_LOAD") != QStringLiteral("1"))
        return {};
    return [FilesNamed](TfrmMain& Window) {
        // This runs after the open of the named files has begun: its load waits in an event
        // loop of its own, in which the poll below runs. The window says nothing when a load
        // ends, so it is watched; a message box ends the wait too, as nobody is there to
        // answer it.
        auto* poll = new QTimer(&Window);
        QObject::connect(poll, &QTimer::timeout, &Window, [FilesNamed, &Window, poll] {
            const bool message = QApplication::activeModalWidget() != nullptr;
            if (!message && Window.Busy())
                return;
            poll->stop();
            const bool failed = message || (FilesNamed && Window.View().Store().Count() == 0);
            Window.close();
            // Ends the load's and the message box's event loops as well as the main one.
            QCoreApplication::exit(failed ? 1 : 0);
        });
        poll->start(10);
    };
}
