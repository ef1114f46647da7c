// SPDX-License-Identifier: MIT
#pragma once

#include "view/WorkWaiter.h"

#include <QObject>

#include <atomic>

class QEventLoop;

// How the window waits for work on the session's worker: it keeps the event loop going, so
// the loading animation moves, the window repaints, and commands that arrive meanwhile reach
// the view, which defers them. Wake comes from the worker as a queued call.
class TEventLoopWaiter final : public QObject, public TWorkWaiter {
    Q_OBJECT

public:
    explicit TEventLoopWaiter(QObject* Parent = nullptr) : QObject(Parent) {}
    void WaitForWake() override;
    void Wake() override;

private:
    std::atomic<bool> FWoken{false};
    QEventLoop* FLoop = nullptr; // the loop waiting now
};
