// SPDX-License-Identifier: MIT
#pragma once

// What a long command of a view is doing: a front shows it (the loading panel, a progress bar).
enum class TViewBusy { Idle, Loading, Walking, Exporting };

// What a front hears from its view, always on the thread that gives the view its commands.
class TViewEvents {
public:
    virtual ~TViewEvents() = default;
    // The shown rows were rebuilt, reordered or emptied: show them anew, with the current row.
    virtual void RowsReset() {}
    // Following added Count rows, after the last row when AtEnd, else among the rows in the
    // order of the sort (the current record keeps its own place: CurrentRow). Not a reset: a
    // list keeps its place, and one at its bottom may stay there.
    virtual void RowsAdded(std::int32_t Count, bool AtEnd)
    {
        static_cast<void>(Count);
        static_cast<void>(AtEnd);
    }
    // The list was closed (a close request, also one that waited for a load to end).
    virtual void Closed() {}
    // A long command began (Busy not Idle) or ended.
    virtual void BusyChanged(TViewBusy Busy) { static_cast<void>(Busy); }
    // The running command's progress, 1 to 19 (see base/Progress.h).
    virtual void Progress(int Value) { static_cast<void>(Value); }
};
