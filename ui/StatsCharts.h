// SPDX-License-Identifier: MIT
#pragma once

#include "statistics/LogStatistics.h"

#include <QFont>

class QChartView;
class QWidget;

// The statistics panel's two charts, drawn with Qt Charts in the window's font.

// Requests over time: one bar per bucket, stacked by status class. Empty when the log does
// not log dates and times, or no shown record has a real one.
QChartView* CreateRequestsChart(QWidget* Parent, const QFont& Font);
void ShowRequestsOverTime(QChartView* View, const std::optional<TRequestsOverTime>& Requests);

// The share of each status class. Empty when the log does not log status codes.
QChartView* CreateStatusClassChart(QWidget* Parent, const QFont& Font);
void ShowStatusClasses(QChartView* View, const std::optional<std::vector<TStatusCount>>& Codes);

// A chart with nothing to show (no log, a failed load) has no series, no axes and only Title.
void ClearChart(QChartView* View, const QString& Title);

// The text of a bar's start, as precise as its bucket: "03-01 10:00", "2026-03-01", "2026-03".
QString BarLabel(TBucketSize Size, std::int64_t Start);
