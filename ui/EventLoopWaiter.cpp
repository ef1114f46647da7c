// SPDX-License-Identifier: MIT
#include "EventLoopWaiter.h"

#include <QEventLoop>

// Waits in a nested event loop that Wake's queued call ends. FWoken records a Wake that comes
// before the wait, which then returns at once.
void TEventLoopWaiter::WaitForWake()
{
    if (FWoken.exchange(false))
        return;
    QEventLoop loop;
    QEventLoop* outer = FLoop;
    FLoop = &loop;
    loop.exec();
    FLoop = outer;
    FWoken = false;
}

void TEventLoopWaiter::Wake()
{
    FWoken = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FLoop != nullptr)
                FLoop->quit();
        },
        Qt::QueuedConnection);
}
