// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEncoding.h"

#include <QAbstractTableModel>

#include <array>
#include <string>
#include <string_view>

// What the list shows in a cell, supplied by the window that owns the index list and knows
// the store. Column 0 is the leading column (the file, with several files open); column c
// shows record column c - 1.
class ILogCells {
public:
    virtual ~ILogCells() = default;
    virtual QString CellText(int Row, int Column) const = 0;
    // The cell's bytes in the log's encoding; used to search many rows without decoding.
    virtual std::string_view CellBytes(int Row, int Column) const = 0;
    // The encoding of the file the row's record came from.
    virtual TTextEncoding RowEncoding(int Row) const = 0;
};

// Typed text in each encoding a log may be in, by TTextEncoding; empty where the encoding
// cannot hold it. Several files open may differ in encoding.
using TTypedPrefixes = std::array<std::string, 2>;

// The virtual list model: it holds no data, only a row count that the window sets, and asks
// ILogCells for the text of each cell that is painted or asked for. Read-only.
class TLogListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ListColumnCount = 15;
    // The leading column shows the file a record came from while more than one file is
    // open, under this caption; otherwise it is empty and kept out of sight.
    static constexpr int FileColumn = 0;
    void SetFileCaption(const QString& Caption);

    explicit TLogListModel(const ILogCells& Cells, QObject* Parent = nullptr);

    void SetRowCount(int Rows);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    // The first row from From on (wrapping round) whose cell in Column starts with Prefix,
    // ASCII letters compared without case; -1 when there is none.
    int FindRowStartingWith(int Column, const TTypedPrefixes& Prefixes, int From) const;

private:
    const ILogCells& FCells;
    int FRows = 0;
    QString FFileCaption;
};
