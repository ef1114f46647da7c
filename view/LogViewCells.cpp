// SPDX-License-Identifier: MIT
// What a view shows in its cells, the row a typed prefix finds, and the shown rows written out.
#include "LogView.h"

#include "export/WriteRecords.h"
#include "text/Gb18030Converter.h"
#include "text/LogDateTime.h"
#include "text/PercentDecoding.h"
#include "text/TextOrder.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <array>

std::string_view TLogView::FieldBytes(std::int32_t Row, int Column) const
{
    const TLogRecord* record = Store().GetRecord(RecordOfRow(Row)); // no rows while a load runs
    return record == nullptr || Column < 0 || Column >= FieldCount ? std::string_view() : record->Fields[Column];
}

TTextEncoding TLogView::RowEncoding(std::int32_t Row) const
{
    const std::int32_t record = RecordOfRow(Row);
    return record < 0 ? Store().Encoding() : Store().EncodingOf(record);
}

std::string TLogView::FieldText(std::int32_t Row, int Column) const
{
    return LogTextToUtf8(FieldBytes(Row, Column), RowEncoding(Row));
}

std::string TLogView::ShownFieldText(std::int32_t Row, int Column) const
{
    if (FClock.Shifted() && (Column == colDate || Column == colTime)) {
        const std::optional<std::int64_t> instant = LogInstant(FieldBytes(Row, colDate), FieldBytes(Row, colTime));
        if (instant) {
            const std::string shown = FormatLogTime(*instant + FClock.OffsetAt(*instant));
            return Column == colDate ? shown.substr(0, 10) : shown.substr(11);
        }
    }
    const bool url = Column == colUriStem || Column == colUriQuery || Column == colReferer;
    if (!FUrlsDecoded || (!url && Column != colUserAgent))
        return FieldText(Row, Column);
    const std::string_view bytes = FieldBytes(Row, Column);
    const bool plusIsBlank = Column == colUriQuery || Column == colUserAgent;
    if (!url) { // a user agent: only the blanks a form wrote as +
        std::string blanks(bytes);
        std::replace(blanks.begin(), blanks.end(), '+', ' ');
        return LogTextToUtf8(blanks, RowEncoding(Row));
    }
    return LogTextToUtf8(PercentDecoded(bytes, RowEncoding(Row), plusIsBlank), RowEncoding(Row));
}

std::string TLogView::FileText(std::int32_t Row) const
{
    const std::int32_t record = RecordOfRow(Row);
    if (record < 0 || !SeveralFiles() || FFileNames.size() != Store().Files().size())
        return {};
    return FFileNames[Store().FileIndexOf(record)];
}

std::string TLogView::RecordText(std::int32_t Record) const
{
    const TLogRecord* record = FBusy == TViewBusy::Loading ? nullptr : Store().GetRecord(Record);
    std::string text;
    if (record == nullptr)
        return text;
    std::string shownDate, shownTime; // empty in the log's own clock
    if (FClock.Shifted())
        if (const auto instant = LogInstant(record->Fields[colDate], record->Fields[colTime])) {
            const std::int64_t offset = FClock.OffsetAt(*instant);
            const std::string shown = FormatLogTime(*instant + offset);
            shownDate = shown.substr(0, 10);
            shownTime = shown.substr(11) + FormatOffset(offset);
        }
    for (int column = 0; column < FieldCount; ++column) {
        const std::string_view field = record->Fields[column];
        if (field.empty())
            continue;
        text += column == colDate && !shownDate.empty() ? shownDate
                : column == colTime && !shownTime.empty() ? shownTime
                                                          : field;
        text += ' ';
    }
    return LogTextToUtf8(text, Store().EncodingOf(Record));
}

std::int32_t TLogView::FindRowStartingWith(int Column, std::string_view Typed, std::int32_t From) const
{
    const std::int32_t rows = RowCount();
    if (rows == 0 || Typed.empty() || Column < 0 || Column >= FieldCount)
        return -1;
    // The typed text in each encoding a file may have; empty where the encoding cannot hold it.
    std::array<std::string, 2> prefixes;
    prefixes[static_cast<std::size_t>(TTextEncoding::Utf8)] = std::string(Typed);
    if (Store().AnyFileIn(TTextEncoding::Gb18030))
        prefixes[static_cast<std::size_t>(TTextEncoding::Gb18030)] = Utf8ToGb18030(Typed).Bytes;

    // On a list sorted by a text column the rows that start with a prefix lie together. Files
    // of different encodings sort their texts by different bytes: searched row by row.
    const bool oneEncoding = Store().EveryFileIn(Store().Encoding());
    if (FBusy == TViewBusy::Idle && Column == FSortColumn && SortKindOf(Column) == soText && oneEncoding) {
        const std::string& prefix = prefixes[static_cast<std::size_t>(Store().Encoding())];
        if (prefix.empty())
            return -1;
        const auto order = [&](std::int32_t Row) {
            // The sort's own text order: the rows that start with the prefix lie together.
            const int compared = ComparePrefixInTextOrder(FieldBytes(Row, Column), prefix, Store().Encoding());
            return FSortDescending ? -compared : compared;
        };
        std::int32_t low = 0, high = rows; // the first row whose order is not below the prefix
        while (low < high) {
            const std::int32_t middle = low + (high - low) / 2;
            if (order(middle) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low < rows && order(low) == 0 ? low : -1;
    }
    From = ((From % rows) + rows) % rows;
    for (std::int32_t step = 0; step < rows; ++step) {
        const std::int32_t row = (From + step) % rows;
        const std::string& prefix = prefixes[static_cast<std::size_t>(RowEncoding(row))];
        if (!prefix.empty() && ComparePrefixInTextOrder(FieldBytes(row, Column), prefix, RowEncoding(row)) == 0)
            return row;
    }
    return -1;
}

void TLogView::WriteRows(TRecordWriter& Writer) const
{
    Writer.SetClock(FClock);
    WriteRecords(Writer, Store(), FRows);
}
