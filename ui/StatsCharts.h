// SPDX-License-Identifier: MIT
#pragma once

#include "statistics/LogStatistics.h"

#include <QFont>

class QChartView;
class QWidget;

// The statistics panel's two charts, drawn with Qt Charts in the window's font.

// Requests over time: one bar per bucket, stacked by status class.
QChartView* CreateRequestsChart(QWidget* Parent, const QFont& Font);
void ShowRequestsOverTime(QChartView* View, const std::optional<TRequestsOverTime>& Requests);

// The share of each status class.
QChartView* CreateStatusClassChart(QWidget* Parent, const QFont& Font);
void ShowStatusClasses(QChartView* View, const std::optional<std::vector<TStatusCount>>& Codes);
