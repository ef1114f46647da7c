// SPDX-License-Identifier: MIT
#pragma once

#include "view/LogView.h"

#include <QAbstractTableModel>


// The virtual list model: it holds no data, and asks the view for the text of each cell that
// is painted or asked for. It keeps the row count it last told the list, as Qt needs it
// unchanged between resets. Read-only.
class TLogListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ListColumnCount = 15;
    // The leading column shows the file a record came from while more than one file is
    // open, under its caption; otherwise it is empty and kept out of sight.
    static constexpr int FileColumn = 0;
    void ShowFileCaption(bool Shown);
    // The captions in the language chosen.
    void Retranslate();
    // Said after the date and time captions: the zone they are shown in; empty for the log's
    // own UTC, whose captions stay the column names a search types.
    void SetZoneCaption(const QString& Zone);

    explicit TLogListModel(const TLogView& View, QObject* Parent = nullptr);

    // The view's rows changed: the list asks for them anew.
    void Reset();
    // The view gained Count rows (following): after the last row when AtEnd, inserted that way
    // so that the list keeps its place and selection; else among the rows, as a new layout.
    void RowsAdded(int Count, bool AtEnd);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    const TLogView& FView;
    int FRows = 0;
    bool FFileCaptionShown = false;
    QString FZoneCaption;
};
