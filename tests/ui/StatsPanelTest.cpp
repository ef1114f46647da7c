// SPDX-License-Identifier: MIT
// The statistics panel in the window: its figures after a filter walk and after a click on
// one of its entries (which narrows the list through the search box), nothing computed
// while it is hidden, its visibility kept in the settings, and its counting yielding to the
// window's thread.
#include "StatsPanel.h"
#include "UiTestSupport.h"
#include "statistics/LogStatistics.h"
#include "support/HelperThreadSeam.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>

#include <atomic>
#include <cmath>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::string Records = "#Fields: date time cs-uri-stem c-ip cs(User-Agent) sc-status time-taken\n"
                            "2026-03-01 10:00:00 /a.html 10.0.0.1 Mozilla/5.0 200 10\n"
                            "2026-03-01 10:00:01 /b.html 10.0.0.2 Googlebot/2.1 404 20\n"
                            "2026-03-01 10:00:02 /a.html 10.0.0.2 Mozilla/5.0 404 30\n"
                            "2026-03-01 10:00:03 /c.html 10.0.0.1 Mozilla/5.0 500 40\n";

// Enough records for the statistics to count on two threads.
std::string ManyRecords()
{
    std::string text = "#Fields: date time cs-uri-stem c-ip sc-status\n";
    for (int record = 0; record < (1 << 14) + 1; ++record)
        text += "2026-03-01 10:00:00 /a.html 10.0.0." + std::to_string(record % 200) + " 200\n";
    return text;
}

int ThisThreadsNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : -100;
}

// The nice values of the thread that started a helper and of the helper, as a helper start
// put in for the statistics records them.
std::atomic<int> StarterNice{-100};
std::atomic<int> HelperNice{-100};

std::jthread RecordingNice(std::function<void()> Work)
{
    StarterNice = ThisThreadsNice();
    return std::jthread([Work = std::move(Work)] {
        HelperNice = ThisThreadsNice();
        Work();
    });
}

} // namespace

class StatsPanelTest : public TWindowTest {
    Q_OBJECT

private:
    TStatsPanel& Panel() { return *Child<TStatsPanel>(Window(), "dckStats"); }
    QString Figure(const char* Name) { return Child<QLabel>(Window(), Name)->text(); }
    QTableWidget& Table(const char* Name) { return *Child<QTableWidget>(Window(), Name); }

    using TWindowTest::Column;
    QStringList Column(const char* TableName, int ColumnIndex)
    {
        QStringList texts;
        QTableWidget& table = Table(TableName);
        for (int row = 0; row < table.rowCount(); ++row)
            texts << table.item(row, ColumnIndex)->text();
        return texts;
    }

    void Open(std::string_view Text = Records) { Window().OpenFile(FileWith(Text)); }

    QChart& RequestsChart() { return *Child<QChartView>(Window(), "chtStatsRequests")->chart(); }

    // The time axis of the requests chart and the labels it shows.
    QStringList TimeLabels()
    {
        const QList<QAbstractAxis*> axes = RequestsChart().axes(Qt::Horizontal);
        if (axes.size() != 1)
            return {QStringLiteral("%1 time axes").arg(axes.size())};
        auto* axis = qobject_cast<QCategoryAxis*>(axes.first());
        return axis == nullptr || !axis->labelsVisible() ? QStringList() : axis->categoriesLabels();
    }

    // The requests chart's count axis steps from 0 by whole numbers, up past the tallest bar.
    void ExpectWholeCountTicks(qreal Tallest)
    {
        const QList<QAbstractAxis*> axes =
            Child<QChartView>(Window(), "chtStatsRequests")->chart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        const auto* axis = qobject_cast<const QValueAxis*>(axes.first());
        QVERIFY(axis != nullptr);
        const qreal step = axis->tickType() == QValueAxis::TicksDynamic
                               ? axis->tickInterval()
                               : (axis->max() - axis->min()) / (axis->tickCount() - 1);
        QCOMPARE(axis->min(), 0.0);
        QVERIFY(step >= 1);
        QCOMPARE(step, std::round(step));
        QVERIFY(axis->max() >= Tallest);
    }

    void ClickEntry(const char* TableName, const QString& Text)
    {
        QTableWidget& table = Table(TableName);
        const QList<QTableWidgetItem*> found = table.findItems(Text, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        table.scrollToItem(found.first());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualItemRect(found.first()).center());
    }

private slots:
    void init()
    {
        QSettings(FSettings.SettingsFile(), QSettings::IniFormat).clear();
        QVERIFY(StartWindow(QSize(1400, 900)));
    }
    void cleanup() { EndWindow(); }

    void figuresFollowTheFilterAndAClickNarrowsTheList()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        QVERIFY(Panel().isVisible());
        Open();
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(Figure("lblStatsSpan"), QStringLiteral("2026-03-01 10:00:00 至 2026-03-01 10:00:03"));
        QCOMPARE(Figure("lblStatsErrors"), QStringLiteral("50.0% / 25.0%"));
        QCOMPARE(Figure("lblStatsCrawlers"), QStringLiteral("25.0%"));
        QCOMPARE(Figure("lblStatsBytes"), QStringLiteral("未记录"));
        QVERIFY(Figure("lblStatsLeftOut").contains(QStringLiteral("发送流量 (sc-bytes)")));
        QCOMPARE(Column("tblStatsTopIPs", 0), Texts({"10.0.0.1", "10.0.0.2"})); // a tie: first seen first
        QCOMPARE(Column("tblStatsStatus", 0), Texts({"200", "404", "500"}));

        // A filter walk: the panel shows the records the list shows.
        Child<QLineEdit>(Window(), "edtKeyword")->setText(QStringLiteral("404"));
        Window().btnSearchClick();
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("2 / 4"));
        ExpectWholeCountTicks(2);
        QCOMPARE(Column("tblStatsTopUris", 0), Texts({"/b.html", "/a.html"}));
        QCOMPARE(Column("tblStatsTopUris", 1), Texts({"1", "1"}));
        QCOMPARE(Column("tblStatsTopAgents", 4), Texts({"是", ""}));

        // A click on a URI adds its exact term: the list narrows to the records it counts.
        auto* box = Child<QLineEdit>(Window(), "edtKeyword");
        ClickEntry("tblStatsTopUris", QStringLiteral("/a.html"));
        QCOMPARE(box->text(), QStringLiteral("404 uri:=\"/a.html\""));
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("1 / 4"));
        QCOMPARE(Column("tblStatsTopUris", 0), Texts({"/a.html"}));
        QCOMPARE(Window().View().RowCount(), 1);

        // A new question narrows step by step: a status code, then an address.
        box->clear();
        Window().btnSearchClick();
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        ClickEntry("tblStatsStatus", QStringLiteral("404"));
        QCOMPARE(box->text(), QStringLiteral("status:404"));
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("2 / 4"));
        ClickEntry("tblStatsTopIPs", QStringLiteral("10.0.0.2"));
        QCOMPARE(box->text(), QStringLiteral("status:404 ip:10.0.0.2"));
        QTRY_COMPARE(Column("tblStatsTopIPs", 0), Texts({"10.0.0.2"}));
    }

    // Below the list the panel opens tall enough to show the overview and the requests chart
    // without scrolling.
    void thePanelOpensTallEnoughForTheOverviewAndTheChart()
    {
        Open();
        Child<QAction>(Window(), "mViewStats")->trigger();
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(Window().dockWidgetArea(&Panel()), Qt::BottomDockWidgetArea);
        auto* scroll = Panel().findChild<QScrollArea*>();
        QWidget* viewport = scroll->viewport();
        auto* chart = Child<QChartView>(Window(), "chtStatsRequests");
        const QPoint chartBottom = chart->mapTo(viewport, QPoint(0, chart->height() - 1));
        QVERIFY2(chartBottom.y() < viewport->height(),
                 qPrintable(QStringLiteral("%1 in %2").arg(chartBottom.y()).arg(viewport->height())));
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    // Bytes read as KB/MB/GB with the exact count in the tooltip; a figure taken over fewer
    // records than are shown says over how many; the 404 list's shares are of the 404s.
    void figuresReadAsPeopleReadThem()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        Open("#Fields: date time cs-uri-stem sc-status sc-bytes\n"
             "2026-03-01 10:00:00 /a.html 200 2097152\n"
             "2026-03-01 10:00:01 /b.html 404 1536\n"
             "#Fields: date time cs-uri-stem sc-status\n"
             "2026-03-01 10:00:02 /c.html 404\n"
             "2026-03-01 10:00:03 /d.html 200\n");
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(Figure("lblStatsBytes"), QStringLiteral("2.0 MB（取自 2 条记录）"));
        QCOMPARE(Child<QLabel>(Window(), "lblStatsBytes")->toolTip(), QStringLiteral("2098688 字节"));
        QCOMPARE(Figure("lblStatsErrors"), QStringLiteral("50.0% / 0.0%"));
        QCOMPARE(Column("tblStatsTopUris", 3), Texts({"2.0 MB", "1.5 KB", "", ""})); // /c and /d logged none
        QCOMPARE(Table("tblStatsTopUris").item(1, 3)->toolTip(), QStringLiteral("1536 字节"));
        QCOMPARE(Column("tblStatsTop404Uris", 0), Texts({"/b.html", "/c.html"}));
        QCOMPARE(Column("tblStatsTop404Uris", 2), Texts({"50.0%", "50.0%"}));
    }

    // A UTF-8 and a GB18030 file: each entry is decoded by its own file's encoding, and a
    // click on it finds its records.
    void eachEntryReadsInTheEncodingOfItsFile()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        const QString folder = QStringLiteral(PELORIN_TEST_DATA "/repro/mixed-encodings/");
        Window().OpenFiles({folder + QStringLiteral("a-utf8.log"), folder + QStringLiteral("b-gb18030.log")});
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(Column("tblStatsTopUris", 0), Texts({"/茅.html", "/a.html", "/新.html"}));
        ClickEntry("tblStatsTopUris", QStringLiteral("/茅.html"));
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("2 / 4"));
        QCOMPARE(Window().View().RowCount(), 2);
    }

    // With no log, and after a load that failed, the charts are empty: no axis of the last
    // log, and no claim that dates and times were not logged.
    void chartsAreEmptyWithoutALog()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        const auto expectEmpty = [&] {
            QVERIFY(RequestsChart().series().isEmpty());
            QVERIFY(RequestsChart().axes().isEmpty());
            QVERIFY(!RequestsChart().title().contains(QStringLiteral("未记录")));
        };
        expectEmpty();
        Open();
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(RequestsChart().series().size(), 1);
        MessageOf([&] { Window().OpenFile(FileWith(Records) + QStringLiteral(".missing")); });
        QTRY_VERIFY(RequestsChart().series().isEmpty());
        expectEmpty();
    }

    // A long span keeps labels on its time axis, a few bars apart; a short one labels each bar.
    void theTimeAxisIsLabelledHoweverManyBars()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        Open("#Fields: date time\n2026-03-01 10:00:00\n2026-03-01 10:03:00\n");
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("2 / 2"));
        QCOMPARE(TimeLabels(), Texts({"03-01 10:00", "03-01 10:01", "03-01 10:02", "03-01 10:03"}));

        Open("#Fields: date time\n2026-03-01 10:00:00\n2026-03-01 14:59:00\n"); // 300 bars
        QTRY_COMPARE(TimeLabels().size(), 12);
        QCOMPARE(TimeLabels().first(), QStringLiteral("03-01 10:00"));
        QCOMPARE(TimeLabels()[1], QStringLiteral("03-01 10:25"));

        Open("#Fields: date time\n0001-01-01 00:00:00\n9999-12-31 23:59:59\n"); // 100 bars of a century
        QTRY_COMPARE(TimeLabels().first(), QStringLiteral("0000"));
        QVERIFY(RequestsChart().title().contains(QStringLiteral("每 100 年")));
    }

    void nothingIsComputedWhileHiddenAndTheStateIsSaved()
    {
        QVERIFY(!Panel().isVisible());
        Open();
        QCOMPARE(Window().View().RowCount(), 4);
        QCOMPARE(Panel().Computations(), 0);
        QVERIFY(!Panel().Computing());

        Child<QToolButton>(Window(), "btnStats")->click();
        QVERIFY(Child<QAction>(Window(), "mViewStats")->isChecked());
        QTRY_COMPARE(Figure("lblStatsShown"), QStringLiteral("4 / 4"));
        QCOMPARE(Panel().Computations(), 1);

        FWindow.reset();
        QVERIFY(StartWindow());
        QVERIFY(Child<QAction>(Window(), "mViewStats")->isChecked());
        QVERIFY(Panel().isVisible());
    }

    // Both statistics threads run below the window's thread, so that a scroll gets a core
    // while they count; the window's thread keeps its priority.
    void theCountingYieldsToTheWindow()
    {
        const int windowNice = ThisThreadsNice();
        if (windowNice >= 15)
            QSKIP("the test already runs at nice 15 or more: the count cannot go much lower");
        Window().OpenFile(FileWith(ManyRecords())); // the walk starts its helpers as usual
        QCOMPARE(Window().View().RowCount(), (1 << 14) + 1);

        const TThreadStartSwap recording(RecordingNice);
        Child<QToolButton>(Window(), "btnStats")->click();
        QTRY_COMPARE(Panel().Computations(), 1);
        QCOMPARE(Figure("lblStatsState"), QStringLiteral("已完成"));
        QVERIFY2(StarterNice > windowNice, qPrintable(QStringLiteral("worker at %1, window at %2")
                                                          .arg(StarterNice.load())
                                                          .arg(windowNice)));
        QCOMPARE(HelperNice.load(), StarterNice.load());
        QCOMPARE(ThisThreadsNice(), windowNice);
    }
};

QTEST_MAIN(StatsPanelTest)
#include "StatsPanelTest.moc"
