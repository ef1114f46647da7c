// SPDX-License-Identifier: MIT
// pelorin-bench-window: the real window, offscreen, on a large log: how long the window takes
// to come up, to open the log to a painted list, to set and paint millions of rows, to
// scroll to the end, and to search from Enter to a painted list; and whether the loading
// animation kept moving during the loads.
//   QT_QPA_PLATFORM=offscreen pelorin-bench-window [--runs N] LOGFILE
#include "Median.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "logstore/LogUnit.h"
#include "text/ModulePath.h"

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

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    int runs = 5;
    QString file;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else
            file = arguments[i];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: pelorin-bench-window [--runs N] LOGFILE\n");
        return 2;
    }
    InitMyUnit();
    InitLogUnit();
    {
        TfrmMain window;
        window.show();
        window.repaint();
        std::printf("window up and painted after %.1f ms from the start of main\n\n",
                    static_cast<double>(sinceStart.nsecsElapsed()) / 1e6);
        auto* list = window.findChild<TLogListView*>(QStringLiteral("lstLog"));
        auto* movie = window.findChild<QMovie*>();

        std::vector<double> open;
        int frames = 0;
        QObject::connect(movie, &QMovie::frameChanged, [&frames](int) { ++frames; });
        double loadSeconds = 0;
        for (int run = 0; run < std::max(1, runs / 2); ++run) {
            QElapsedTimer timer;
            timer.start();
            window.OpenFile(file);
            list->viewport()->repaint();
            open.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            loadSeconds += open.back() / 1e3;
        }
        std::printf("records %d, shown %d\n", WebLog->Count(), list->model()->rowCount());
        Report("open: command to painted list", open);
        std::printf("%-44s %d frames in %.1f s of opening (%.1f a second)\n", "loading animation", frames,
                    loadSeconds, frames / loadSeconds);

        // Every record in the index list.
        window.findChild<QCheckBox*>(QStringLiteral("chkHideImage"))->setChecked(false);
        window.ApplyFilter();
        const int rows = window.IndexList().Count();
        std::vector<double> rowCount, scrollEnd, search;
        for (int run = 0; run < runs; ++run) {
            window.SetRowCount(0);
            list->viewport()->repaint();
            QElapsedTimer timer;
            timer.start();
            window.SetRowCount(rows);
            list->viewport()->repaint();
            rowCount.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

            list->scrollToTop();
            list->viewport()->repaint();
            timer.start();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            list->viewport()->repaint();
            scrollEnd.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("rows in the list %d\n", rows);
        Report("set the row count and paint the first screen", rowCount);
        Report("scroll to the end and paint", scrollEnd);

        auto* keyword = window.findChild<QLineEdit*>(QStringLiteral("edtKeyword"));
        for (int run = 0; run < runs; ++run) {
            keyword->setText(QStringLiteral("Firefox"));
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(keyword, Qt::Key_Return);
            list->viewport()->repaint();
            search.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("shown for Firefox %d\n", list->model()->rowCount());
        Report("free-text search: Enter to painted list", search);
    }
    FinalLogUnit();
    FinalMyUnit();
    return 0;
}
