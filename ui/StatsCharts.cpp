// SPDX-License-Identifier: MIT
#include "StatsCharts.h"

#include "text/LogDateTime.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <numeric>

namespace {

const char* const ClassNames[4] = {"2xx", "3xx", "4xx", "5xx"};
const QColor ClassColours[4] = {QColor(0x4c, 0xaf, 0x50), QColor(0x21, 0x96, 0xf3), QColor(0xff, 0x98, 0x00),
                                QColor(0xe5, 0x39, 0x35)};

QString BucketCaption(TBucketSize Size)
{
    static const char* const captions[] = {"每分钟", "每 10 分钟", "每小时", "每天"};
    return QString::fromUtf8(captions[Size]);
}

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
    std::int64_t step = 1; // then 2, 5, 10, 20, 50, ...
    for (int i = 0; step * 5 < Tallest; ++i)
        step = i % 3 == 1 ? step / 2 * 5 : step * 2;
    Axis->setTickType(QValueAxis::TicksDynamic);
    Axis->setTickAnchor(0);
    Axis->setTickInterval(static_cast<qreal>(step));
    Axis->setRange(0, static_cast<qreal>(std::max<std::int64_t>(1, (Tallest + step - 1) / step) * step));
}

QChartView* CreateRequestsChart(QWidget* Parent, const QFont& Font)
{
    return CreateChart(Parent, Font, "chtStatsRequests");
}

void ShowRequestsOverTime(QChartView* View, const std::optional<TRequestsOverTime>& Requests)
{
    QChart* chart = View->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis); // gives the axis back to us, so it is ours to delete
        delete axis;
    }
    if (!Requests) {
        chart->setTitle(QStringLiteral("请求数（未记录日期和时间）"));
        return;
    }
    auto* series = new QStackedBarSeries();
    series->setBarWidth(1.0);
    QStringList categories;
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
    for (const TTimeBucket& bucket : Requests->Buckets)
        categories << QString::fromStdString(FormatLogTime(bucket.Start).substr(5, 11));
    chart->addSeries(series);
    auto* timeAxis = new QBarCategoryAxis();
    timeAxis->append(categories);
    timeAxis->setLabelsFont(chart->font());
    // Hundreds of labels cannot be read: the title names the range, a bar its time on hover.
    timeAxis->setLabelsVisible(categories.size() <= 24);
    timeAxis->setGridLineVisible(false);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    series->attachAxis(timeAxis);
    auto* countAxis = new QValueAxis();
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setLabelsFont(chart->font());
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    std::int64_t tallest = 0;
    for (const TTimeBucket& bucket : Requests->Buckets)
        tallest = std::max(tallest, std::accumulate(bucket.Hits.begin(), bucket.Hits.begin() + 4, std::int64_t{0}));
    SetWholeTicks(countAxis, tallest);
    QObject::connect(series, &QStackedBarSeries::hovered, View,
                     [View, categories](bool Status, int Index, QBarSet* Set) {
                         if (Status && Index >= 0 && Index < categories.size())
                             QToolTip::showText(QCursor::pos(), QStringLiteral("%1  %2: %3")
                                                                    .arg(categories[Index], Set->label())
                                                                    .arg(Set->at(Index)));
                     });
    const QString first = categories.isEmpty() ? QString() : categories.first();
    const QString last = categories.isEmpty() ? QString() : categories.last();
    chart->setTitle(QStringLiteral("请求数，%1（%2 至 %3）").arg(BucketCaption(Requests->Size), first, last));
}

QChartView* CreateStatusClassChart(QWidget* Parent, const QFont& Font)
{
    return CreateChart(Parent, Font, "chtStatsClasses");
}

void ShowStatusClasses(QChartView* View, const std::optional<std::vector<TStatusCount>>& Codes)
{
    QChart* chart = View->chart();
    chart->removeAllSeries();
    if (!Codes) {
        chart->setTitle(QStringLiteral("状态码（未记录）"));
        return;
    }
    std::int64_t hits[4] = {};
    for (const TStatusCount& code : *Codes) {
        const int statusClass = code.Code.size() == 3 ? code.Code[0] - '2' : -1;
        if (statusClass >= 0 && statusClass < 4)
            hits[statusClass] += code.Hits;
    }
    auto* series = new QPieSeries();
    for (int statusClass = 0; statusClass < 4; ++statusClass) {
        if (hits[statusClass] == 0)
            continue;
        QPieSlice* slice =
            series->append(QLatin1String(ClassNames[statusClass]), static_cast<qreal>(hits[statusClass]));
        slice->setColor(ClassColours[statusClass]);
        slice->setLabelFont(chart->font());
    }
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("状态码类别"));
}
