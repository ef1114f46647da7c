// SPDX-License-Identifier: MIT
#pragma once

#include "LogListModel.h"

#include <QElapsedTimer>
#include <QTableView>

#include <functional>
#include <string>
#include <string_view>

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

    // Encodes typed text for the type-ahead search in the encodings of the open files.
    void SetTypeAheadEncoder(std::function<TTypedPrefixes(const QString&)> Encoder)
    {
        FEncode = std::move(Encoder);
    }

    // Finds the first row that starts with the prefix by bisection when the list is sorted
    // by Column in an order that allows it: the row, -1 for none, NotSorted to search row by row.
    static constexpr int NotSorted = -2;
    void SetSortedSearch(std::function<int(int Column, const TTypedPrefixes& Prefixes)> Search)
    {
        FSortedSearch = std::move(Search);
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
    std::function<TTypedPrefixes(const QString&)> FEncode;
    std::function<int(int Column, const TTypedPrefixes& Prefixes)> FSortedSearch;
    QString FTyped;
    QElapsedTimer FSinceTyped;
};
