// SPDX-License-Identifier: MIT
// pelorin-bench-window: the real window, offscreen, on a large log: how long the window takes
// to come up, to open the log to a painted list, to set and paint millions of rows, to
// scroll to the end, and to search from Enter to a painted list; whether the loading
// animation kept moving during the loads; and whether the list scrolls without a stall while
// the statistics panel computes its figures after a walk (--scroll-only runs this case alone).
//   QT_QPA_PLATFORM=offscreen pelorin-bench-window [--runs N] [--scroll-only] LOGFILE
#include "Median.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "StatsPanel.h"
#include "EventLoopWaiter.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMovie>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void Report(const char* What, const std::vector<double>& Milliseconds)
{
    std::printf("%-44s median %8.1f ms   min %8.1f   max %8.1f   (%zu runs)\n", What, Median(Milliseconds),
                *std::min_element(Milliseconds.begin(), Milliseconds.end()),
                *std::max_element(Milliseconds.begin(), Milliseconds.end()), Milliseconds.size());
}

double Milliseconds(const QElapsedTimer& Timer) { return static_cast<double>(Timer.nsecsElapsed()) / 1e6; }

// A step longer than this is a stall a user sees: a page down the list takes a few
// milliseconds when nothing else runs.
constexpr double StallMilliseconds = 50;

// One scroll through the list, a page a step.
struct TScrollRun {
    std::vector<double> Steps; // each step's time
    int WhileComputing = 0;    // steps begun while the panel computed
    double Delivery = 0;       // the step in which the figures arrived, 0 if none did
    double Computation = 0;    // from the first step to the figures, 0 if none came
    int Stalls() const
    {
        return static_cast<int>(
            std::count_if(Steps.begin(), Steps.end(), [](double Step) { return Step > StallMilliseconds; }));
    }
};

// Handles the events that came meanwhile until the panel has its figures, so that a case
// starts with nothing left over from the one before.
void WaitForFigures(const TStatsPanel& Panel)
{
    QCoreApplication::processEvents();
    while (Panel.Computing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the figures come as an event
    QCoreApplication::processEvents();
}

// Pages the list down from the top, each page painted and the events that came in the
// meantime handled (a delivery of figures among them), as the event loop does between two
// presses of Page Down. With Steps 0 it goes on until the figures are in, and four steps
// more so that painting the panel afterwards is counted too.
TScrollRun ScrollSteps(TLogListView& List, const TStatsPanel& Panel, int Steps)
{
    TScrollRun run;
    QScrollBar& bar = *List.verticalScrollBar();
    int after = -1;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int step = 0; Steps > 0 ? step < Steps : after < 4; ++step) {
        const bool computing = Panel.Computing();
        QElapsedTimer timer;
        timer.start();
        bar.setValue(bar.value() + bar.pageStep());
        List.viewport()->repaint();
        QCoreApplication::processEvents();
        run.Steps.push_back(Milliseconds(timer));
        if (computing) {
            ++run.WhileComputing;
            if (!Panel.Computing()) {
                run.Delivery = run.Steps.back();
                run.Computation = Milliseconds(sinceFirst);
            }
        }
        if (after >= 0 || !Panel.Computing())
            ++after;
    }
    return run;
}

// A filter walk that ends with every record shown (the image box is ticked first if it is
// not, a walk whose figures the second walk cancels); the panel computes if it shows.
void WalkOverEveryRecord(QCheckBox& HideImage)
{
    if (!HideImage.isChecked())
        HideImage.click();
    HideImage.click();
}

void ReportScrolls(const char* What, const std::vector<TScrollRun>& Runs)
{
    std::vector<double> steps, medians, longest, computing, stalls, delivery, computation;
    for (const TScrollRun& run : Runs) {
        steps.push_back(static_cast<double>(run.Steps.size()));
        medians.push_back(Median(run.Steps));
        longest.push_back(*std::max_element(run.Steps.begin(), run.Steps.end()));
        computing.push_back(run.WhileComputing);
        stalls.push_back(run.Stalls());
        delivery.push_back(run.Delivery);
        computation.push_back(run.Computation);
    }
    std::printf("%-24s steps %5.0f  median step %6.2f ms  longest %6.1f ms  > %.0f ms %4.1f"
                "  while computing %5.0f  delivery step %5.1f ms  figures after %6.0f ms\n",
                What, Median(steps), Median(medians), Median(longest), StallMilliseconds, Median(stalls),
                Median(computing), Median(delivery), Median(computation));
}

// The list scrolled page by page right after a walk over every record: with the statistics
// panel shown (computing its figures, then with them in) and with it hidden (nothing
// computed), in turn in every run so that the machine's load falls on all three alike.
void ScrollWhileComputing(TfrmMain& Window, TLogListView& List, int Runs)
{
    auto& panel = *Window.findChild<TStatsPanel*>(QStringLiteral("dckStats"));
    auto& hideImage = *Window.findChild<QCheckBox*>(QStringLiteral("chkHideImage"));
    auto* keyword = Window.findChild<QLineEdit*>(QStringLiteral("edtKeyword"));
    const bool wasVisible = panel.isVisible();
    const QSize wasSize = Window.size();
    // Room for the panel below a list of some thirty rows, as one reads them side by side.
    Window.resize(1400, 1000);
    keyword->clear();
    std::vector<TScrollRun> computing, shownIdle, hidden;
    int shownRows = 0;
    for (int run = 0; run < Runs; ++run) {
        panel.show();
        WaitForFigures(panel);
        WalkOverEveryRecord(hideImage);
        List.scrollToTop();
        computing.push_back(ScrollSteps(List, panel, 0));
        shownRows = List.verticalScrollBar()->pageStep();
        const int steps = static_cast<int>(computing.back().Steps.size());

        WaitForFigures(panel);
        List.scrollToTop();
        List.viewport()->repaint();
        shownIdle.push_back(ScrollSteps(List, panel, steps));

        panel.hide();
        QCoreApplication::processEvents();
        WalkOverEveryRecord(hideImage);
        List.scrollToTop();
        hidden.push_back(ScrollSteps(List, panel, steps));
    }
    std::printf("\nscrolling a page (%d rows with the panel shown) a step right after a walk over %d records"
                " (medians of %d runs)\n",
                shownRows, List.model()->rowCount(), Runs);
    ReportScrolls("panel shown, computing", computing);
    ReportScrolls("panel shown, figures in", shownIdle);
    ReportScrolls("panel hidden", hidden);
    panel.setVisible(wasVisible);
    Window.resize(wasSize);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    int runs = 5;
    bool scrollOnly = false;
    QString file;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QStringLiteral("--scroll-only"))
            scrollOnly = true;
        else
            file = arguments[i];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: pelorin-bench-window [--runs N] [--scroll-only] LOGFILE\n");
        return 2;
    }
    {
        TEventLoopWaiter waiter;
        TLogSession session(waiter);
        TLogView view(session);
        TfrmMain window(view);
        window.show();
        window.repaint();
        std::printf("window up and painted after %.1f ms from the start of main\n\n", Milliseconds(sinceStart));
        auto* list = window.findChild<TLogListView*>(QStringLiteral("lstLog"));
        auto* movie = window.findChild<QMovie*>();

        std::vector<double> open;
        int frames = 0;
        QObject::connect(movie, &QMovie::frameChanged, [&frames](int) { ++frames; });
        double loadSeconds = 0;
        for (int run = 0; run < (scrollOnly ? 1 : std::max(1, runs / 2)); ++run) {
            QElapsedTimer timer;
            timer.start();
            window.OpenFile(file);
            list->viewport()->repaint();
            open.push_back(Milliseconds(timer));
            loadSeconds += open.back() / 1e3;
        }
        std::printf("records %d, shown %d\n", view.Store().Count(), list->model()->rowCount());
        Report("open: command to painted list", open);
        std::printf("%-44s %d frames in %.1f s of opening (%.1f a second)\n", "loading animation", frames,
                    loadSeconds, frames / loadSeconds);

        if (!scrollOnly) {
            // Every record in the index list.
            window.findChild<QCheckBox*>(QStringLiteral("chkHideImage"))->setChecked(false);
            window.ApplyFilter();
            const int rows = view.RowCount();
            auto* model = static_cast<TLogListModel*>(list->model());
            std::vector<double> rowCount, scrollEnd, search;
            for (int run = 0; run < runs; ++run) {
                list->viewport()->repaint();
                QElapsedTimer timer;
                timer.start();
                model->Reset();
                list->viewport()->repaint();
                rowCount.push_back(Milliseconds(timer));

                list->scrollToTop();
                list->viewport()->repaint();
                timer.start();
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
                list->viewport()->repaint();
                scrollEnd.push_back(Milliseconds(timer));
            }
            std::printf("rows in the list %d\n", rows);
            Report("reset the list's rows and paint the first screen", rowCount);
            Report("scroll to the end and paint", scrollEnd);

            auto* keyword = window.findChild<QLineEdit*>(QStringLiteral("edtKeyword"));
            for (int run = 0; run < runs; ++run) {
                keyword->setText(QStringLiteral("Firefox"));
                QElapsedTimer timer;
                timer.start();
                QTest::keyClick(keyword, Qt::Key_Return);
                list->viewport()->repaint();
                search.push_back(Milliseconds(timer));
            }
            std::printf("shown for Firefox %d\n", list->model()->rowCount());
            Report("free-text search: Enter to painted list", search);
        }
        ScrollWhileComputing(window, *list, runs);
    }
    return 0;
}
