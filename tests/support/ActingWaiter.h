// SPDX-License-Identifier: MIT
#pragma once

#include "view/WorkWaiter.h"

#include <functional>
#include <utility>

// A waiter that, the first time it waits, does what a front does meanwhile (a command that
// arrives while the worker runs, a close).
class TActingWaiter final : public TWorkWaiter {
public:
    std::function<void()> Meanwhile;
    void WaitForWake() override
    {
        if (Meanwhile)
            std::exchange(Meanwhile, nullptr)();
        FInner.WaitForWake();
    }
    void Wake() override { FInner.Wake(); }

private:
    TBlockingWaiter FInner;
};
