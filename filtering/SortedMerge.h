// SPDX-License-Identifier: MIT
#pragma once

#include "RecordSort.h"

// Puts new rows among rows that are in a column's order (TRecordSort), each in its place, at
// a cost that grows with the new rows, not with the old: following a log sorted by any column.
//
// Rows and Fresh hold records of Log in Column's order (-1 file order), Descending as the sort
// was; ties, in either direction, by record index. With Keys (the first keys of Rows, as
// TRecordSort::Run gives them; one per row) the places are found from the keys, reading a
// record only where two keys tie and the column's order goes on past them; Keys then gains
// the keys of the new rows. Without them (null, or not one per row) every comparison reads
// both records, and Keys is emptied. Returns whether every new row went after the last one.
bool MergeSortedRows(const TWebLog& Log, int Column, bool Descending, const TIntegerList& Fresh, TIntegerList& Rows,
                     TFirstKeys* Keys);
