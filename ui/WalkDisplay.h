// SPDX-License-Identifier: MIT
#pragma once

#include <QProgressBar>
#include <QWidget>

// Restores the list's painting and hides the bar however a walk (filter or sort) ends.
class TWalkDisplay {
public:
    TWalkDisplay(QWidget* List, QProgressBar* Bar) : FList(List), FBar(Bar)
    {
        FList->setUpdatesEnabled(false);
        FBar->setValue(0);
        FBar->show();
    }
    ~TWalkDisplay()
    {
        FBar->hide();
        FList->setUpdatesEnabled(true);
    }
    TWalkDisplay(const TWalkDisplay&) = delete;
    TWalkDisplay& operator=(const TWalkDisplay&) = delete;

private:
    QWidget* FList;
    QProgressBar* FBar;
};

// Sets a value for the life of the object and puts the old one back (busy states).
template <typename T>
class TScopedValue {
public:
    TScopedValue(T& Target, T Value) : FTarget(Target), FOld(Target) { FTarget = Value; }
    ~TScopedValue() { FTarget = FOld; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& FTarget;
    T FOld;
};
