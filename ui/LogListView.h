// SPDX-License-Identifier: MIT
#pragma once

#include "LogListModel.h"

#include <QElapsedTimer>
#include <QTableView>

#include <functional>

class QSettings;

// The report list of the main window: a virtual table of fixed-height rows with grid lines,
// one whole row selected at a time, tips from the cell text, and a sort indicator that
// header clicks move and flip; the window sorts the rows when it changes.
// Typing searches the sort column. It keeps its column order, sort column and direction in
// the user's settings.
class TLogListView : public QTableView {
    Q_OBJECT

public:
    // The designed column widths, leading column first.
    static const int DesignedWidths[15];

    explicit TLogListView(QWidget* Parent = nullptr);

    void SetLogModel(TLogListModel* Model);
    TLogListModel* LogModel() const { return FModel; }

    // Finds the row a typed prefix stands for: the first from From on (wrapping round) whose
    // cell in Column starts with it, or -1.
    void SetRowFinder(std::function<int(int Column, const QString& Typed, int From)> Finder)
    {
        FFindRow = std::move(Finder);
    }

    // "Columns"/"Order", "Sort"/"Ascending", "Sort"/"SortCol", "ViewStyle"/"ViewStyle".
    void SaveSettings(QSettings& Settings) const;
    void RestoreSettings(QSettings& Settings);

    void keyboardSearch(const QString& Search) override;

signals:
    // Ctrl+C (the platform's copy keys) in the list: the window copies the selected record.
    void CopyRequested();

protected:
    // Home and End go to the first and last row, as in a report list; with no row selected
    // the first Down selects the first row.
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    int FirstShownColumn() const;

    TLogListModel* FModel = nullptr;
    std::function<int(int Column, const QString& Typed, int From)> FFindRow;
    QString FTyped;
    QElapsedTimer FSinceTyped;
};
