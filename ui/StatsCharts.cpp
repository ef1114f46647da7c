// SPDX-License-Identifier: MIT
#include "StatsCharts.h"

#include "text/LogDateTime.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <numeric>

namespace {

// Builds and fills two chart views: stacked bars of requests over time and a pie of status
// classes. The Create functions make an empty view once; each Show function first calls
// ClearChart, so it can run again with new data, and then adds new series. An absent optional
// leaves just a title saying that nothing was recorded. Both charts take names and colours from
// the same two arrays, indexed by status class from 0 for 2xx to 3 for 5xx, so a class looks alike
// in both.
const char* const ClassNames[4] = {"2xx", "3xx", "4xx", "5xx"};
const QColor ClassColours[4] = {QColor(0x4c, 0xaf, 0x50), QColor(0x21, 0x96, 0xf3), QColor(0xff, 0x98, 0x00),
                                QColor(0xe5, 0x39, 0x35)};

// Size is the index into the captions, so their order must follow TBucketSize. The literals are
// only marked for translation and are looked up on each call, in the language then in use.
QString BucketCaption(TBucketSize Size)
{
    static const char* const captions[BucketSizeCount] = {
        QT_TRANSLATE_NOOP("StatsCharts", "每分钟"), QT_TRANSLATE_NOOP("StatsCharts", "每 10 分钟"),
        QT_TRANSLATE_NOOP("StatsCharts", "每小时"), QT_TRANSLATE_NOOP("StatsCharts", "每天"),
        QT_TRANSLATE_NOOP("StatsCharts", "每周"),   QT_TRANSLATE_NOOP("StatsCharts", "每月"),
        QT_TRANSLATE_NOOP("StatsCharts", "每年"),   QT_TRANSLATE_NOOP("StatsCharts", "每 10 年"),
        QT_TRANSLATE_NOOP("StatsCharts", "每 100 年")};
    return QCoreApplication::translate("StatsCharts", captions[Size]);
}

// Labels the time axis can show side by side; more bars are labelled every few.
constexpr int MostTimeLabels = 12;
constexpr int AllLabelledBars = 24;

// The view takes ownership of the chart, and Parent owns the view.
QChartView* CreateChart(QWidget* Parent, const QFont& Font, const char* Name)
{
    auto* chart = new QChart();
    chart->setFont(Font);
    chart->setTitleFont(Font);
    chart->legend()->setFont(Font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* view = new QChartView(chart, Parent);
    view->setObjectName(QLatin1String(Name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    return view;
}

} // namespace

// Counts are whole: ticks one, two or five times a power of ten apart, at most five steps
// up to the tallest bar. Ticks the axis spaced itself fell between whole numbers on small
// counts, which the labels then rounded ("0 0 1 1 2").
void SetWholeTicks(QValueAxis* Axis, std::int64_t Tallest)
{
    // With Tallest 23 the step goes 1, 2, 5 and stops, as five steps of 5 reach 25; the range then
    // becomes 0 to 25. From each 2 the next step is half of it times five, otherwise it doubles.
    std::int64_t step = 1; // then 2, 5, 10, 20, 50, ...
    for (int i = 0; step * 5 < Tallest; ++i)
        step = i % 3 == 1 ? step / 2 * 5 : step * 2;
    Axis->setTickType(QValueAxis::TicksDynamic);
    Axis->setTickAnchor(0);
    Axis->setTickInterval(static_cast<qreal>(step));
    // Rounds up to a whole number of steps. At least one step is kept, so a tallest bar of 0 still
    // gives the range 0 to 1.
    Axis->setRange(0, static_cast<qreal>(std::max<std::int64_t>(1, (Tallest + step - 1) / step) * step));
}

QChartView* CreateRequestsChart(QWidget* Parent, const QFont& Font)
{
    return CreateChart(Parent, Font, "chtStatsRequests");
}

QString BarLabel(TBucketSize Size, std::int64_t Start)
{
    const QString text = QString::fromStdString(FormatLogTime(Start)); // "YYYY-MM-DD HH:MM:SS"
    // The cuts below count back from this space, so they also hold for a longer year. For
    // "2026-03-01 10:00:00" it is 10: the hour label takes 11 characters from 5, "03-01 10:00",
    // the month label the first 7 and the year label the first 4.
    const qsizetype date = text.indexOf(QLatin1Char(' ')); // a year before 0000 is longer
    switch (Size) {
    case bsMinute:
    case bsTenMinutes:
    case bsHour:
        return text.mid(date - 5, 11);
    case bsDay:
    case bsWeek:
        return text.left(date);
    case bsMonth:
        return text.left(date - 3);
    default:
        return text.left(date - 6);
    }
}

void ClearChart(QChartView* View, const QString& Title)
{
    QChart* chart = View->chart();
    // Deletes the series too, and with them the hover connection made for the old bars.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis); // gives the axis back to us, so it is ours to delete
        delete axis;
    }
    chart->setTitle(Title);
}

void ShowRequestsOverTime(QChartView* View, const std::optional<TRequestsOverTime>& Requests)
{
    if (!Requests) {
        ClearChart(View, QCoreApplication::translate("StatsCharts", "请求数（未记录日期和时间）"));
        return;
    }
    ClearChart(View, QString());
    QChart* chart = View->chart();
    auto* series = new QStackedBarSeries();
    series->setBarWidth(1.0);
    // One set per class, each with one value per bucket in bucket order, so that index i means the
    // same bucket in every set and in labels.
    for (int statusClass = 0; statusClass < 4; ++statusClass) {
        auto* set = new QBarSet(QLatin1String(ClassNames[statusClass]));
        set->setColor(ClassColours[statusClass]);
        set->setBorderColor(ClassColours[statusClass]);
        QList<qreal> values;
        values.reserve(static_cast<qsizetype>(Requests->Buckets.size()));
        for (const TTimeBucket& bucket : Requests->Buckets)
            values << static_cast<qreal>(bucket.Hits[static_cast<std::size_t>(statusClass)]);
        set->append(values);
        series->append(set);
    }
    QStringList labels;
    for (const TTimeBucket& bucket : Requests->Buckets)
        labels << BarLabel(Requests->Size, bucket.Start);
    chart->addSeries(series);
    // Bar i stands at i. Labels sit on the bars they name: every bar of a short span, and
    // every few bars of a long one, where hundreds of labels could not be read (a bar names
    // its time on hover).
    auto* timeAxis = new QCategoryAxis();
    timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a bar of room on either side: three bars at 0, 1 and 2 get the range -0.5 to 2.5, and
    // the outer ones are not cut.
    timeAxis->setRange(-0.5, static_cast<qreal>(labels.size()) - 0.5);
    // Rounded up, so there are never more than MostTimeLabels labels on a long span: 30 bars give
    // (30 + 11) / 12 = 3, which labels bars 0, 3, 6 up to 27.
    const qsizetype every =
        labels.size() <= AllLabelledBars ? 1 : (labels.size() + MostTimeLabels - 1) / MostTimeLabels;
    for (qsizetype bar = 0; bar < labels.size(); bar += every)
        timeAxis->append(labels[bar], static_cast<qreal>(bar));
    timeAxis->setLabelsFont(chart->font());
    timeAxis->setGridLineVisible(false);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    // An axis can be attached only when both it and the series already belong to the chart.
    series->attachAxis(timeAxis);
    auto* countAxis = new QValueAxis();
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setLabelsFont(chart->font());
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    // The height of a stack is the sum of the four classes drawn, so the axis is scaled to that
    // sum and not to the largest single class.
    std::int64_t tallest = 0;
    for (const TTimeBucket& bucket : Requests->Buckets)
        tallest = std::max(tallest, std::accumulate(bucket.Hits.begin(), bucket.Hits.begin() + 4, std::int64_t{0}));
    SetWholeTicks(countAxis, tallest);
    // The lambda holds its own copy of labels, since it runs long after this function has
    // returned.
    QObject::connect(series, &QStackedBarSeries::hovered, View,
                     [View, labels](bool Status, int Index, QBarSet* Set) {
                         if (Status && Index >= 0 && Index < labels.size())
                             QToolTip::showText(QCursor::pos(), QStringLiteral("%1  %2: %3")
                                                                    .arg(labels[Index], Set->label())
                                                                    .arg(Set->at(Index)));
                     });
    // first() and last() need at least one bucket in Requests.
    chart->setTitle(QCoreApplication::translate("StatsCharts", "请求数，%1（%2 至 %3）")
                        .arg(BucketCaption(Requests->Size), labels.first(), labels.last()));
}

QChartView* CreateStatusClassChart(QWidget* Parent, const QFont& Font)
{
    return CreateChart(Parent, Font, "chtStatsClasses");
}

void ShowStatusClasses(QChartView* View, const std::optional<std::vector<TStatusCount>>& Codes)
{
    if (!Codes) {
        ClearChart(View, QCoreApplication::translate("StatsCharts", "状态码（未记录）"));
        return;
    }
    ClearChart(View, QString());
    QChart* chart = View->chart();
    // Codes are summed by class; one whose class is not among the four is left out of the pie.
    std::int64_t hits[4] = {};
    for (const TStatusCount& code : *Codes)
        if (code.Class < 4)
            hits[code.Class] += code.Hits; // "0404" is a 4xx too
    auto* series = new QPieSeries();
    // A class without hits gets no slice, which would be a label with no area.
    for (int statusClass = 0; statusClass < 4; ++statusClass) {
        if (hits[statusClass] == 0)
            continue;
        // The raw count is enough, as the pie sizes its slices by their share of the sum: 90 and
        // 10 hits fill 90% and 10%.
        QPieSlice* slice =
            series->append(QLatin1String(ClassNames[statusClass]), static_cast<qreal>(hits[statusClass]));
        slice->setColor(ClassColours[statusClass]);
        slice->setLabelFont(chart->font());
    }
    chart->addSeries(series);
    chart->setTitle(QCoreApplication::translate("StatsCharts", "状态码类别"));
}
