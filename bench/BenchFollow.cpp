// SPDX-License-Identifier: MIT
// pelorin-bench-follow: the real window, offscreen, follows a large log while a writer thread
// appends generated lines to it at a steady rate, with a filter (the image box), a sort (by
// time-taken, so that new rows land among the old ones) and the 统计 panel on. It reports the
// lag from a line's write to its row in the list (median and worst), the longest time the
// window's thread did not get round to a 5 ms timer (its longest stall), and the CPU time the
// process spent besides the writer, per million new lines. The log is cut back to its size
// at the end.
//   pelorin-bench-follow [--rate LINES_PER_SECOND] [--seconds N] [--no-sort] [--no-stats] LOGFILE
#include "EventLoopWaiter.h"
#include "LogGenerator.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "Median.h"
#include "StatsPanel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double CpuSeconds(int Who)
{
    rusage usage{};
    ::getrusage(Who, &usage);
    const auto seconds = [](const timeval& Time) { return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Data lines of a generated log, without its header blocks, to append in order.
std::vector<std::string> GeneratedLines(std::size_t Count)
{
    TLogGeneratorOptions options;
    options.SizeBytes = std::uint64_t{1} << 40;
    options.Seed = 2;
    TLogGenerator generator(options);
    std::vector<std::string> lines;
    lines.reserve(Count);
    std::vector<char> buffer(1 << 20);
    while (lines.size() < Count) {
        const std::size_t got = generator.Fill(buffer.data(), buffer.size());
        if (got == 0)
            break;
        for (std::size_t at = 0; at < got && lines.size() < Count;) {
            const std::size_t end = std::find(buffer.data() + at, buffer.data() + got, '\n') - buffer.data();
            if (buffer[at] != '#')
                lines.emplace_back(buffer.data() + at, end + 1 - at);
            at = end + 1;
        }
    }
    return lines;
}

// One write of the writer: when, and how many lines were written by then.
struct TWrite {
    TClock::time_point At;
    std::int64_t Lines;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    int rate = 100000;
    int seconds = 10;
    bool sorted = true;
    bool figures = true;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = std::max(100, std::atoi(argv[++i]));
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-sort")
            sorted = false;
        else if (arg == "--no-stats")
            figures = false;
        else
            file = arg;
    }
    struct stat status {};
    if (file.empty() || ::stat(file.c_str(), &status) != 0) {
        std::fprintf(stderr, "usage: pelorin-bench-follow [--rate LINES_PER_SECOND] [--seconds N] [--no-sort] [--no-stats] LOGFILE\n");
        return 2;
    }
    const off_t originalSize = status.st_size;
    // Each 10 ms a batch: IIS, too, writes in blocks.
    constexpr int BatchesPerSecond = 100;
    const int perBatch = std::max(1, rate / BatchesPerSecond);
    const std::vector<std::string> lines = GeneratedLines(static_cast<std::size_t>(perBatch) * BatchesPerSecond * seconds);

    TEventLoopWaiter waiter;
    TLogSession session(waiter);
    TLogView view(session);
    TfrmMain window(view);
    window.resize(1400, 1000);
    window.show();
    QElapsedTimer timer;
    timer.start();
    window.OpenFile(QString::fromStdString(file));
    std::printf("loaded %d records in %.1f s, %d shown\n", view.Store().Count(), static_cast<double>(timer.elapsed()) / 1e3,
                view.RowCount());
    if (sorted)
        view.Sort(colTimeTaken, true);
    auto* panel = window.findChild<TStatsPanel*>();
    panel->setVisible(figures);
    while (panel->Computing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.findChild<QAction*>(QStringLiteral("mFollow"))->setChecked(true);
    if (!window.Following()) {
        std::fprintf(stderr, "pelorin-bench-follow: cannot follow %s\n", file.c_str());
        return 1;
    }
    const std::int32_t startCount = view.Store().Count();

    // The window's side: a 5 ms timer notes the longest gap between its ticks, and when the
    // store's count (taken in with the rows) reached each figure.
    std::vector<std::pair<TClock::time_point, std::int64_t>> shown;
    double longestGap = 0;
    TClock::time_point lastTick = TClock::now();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const TClock::time_point now = TClock::now();
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
        const std::int64_t count = view.Store().Count() - startCount;
        if (shown.empty() || count > shown.back().second)
            shown.emplace_back(now, count);
    });

    std::vector<TWrite> writes;
    writes.reserve(static_cast<std::size_t>(BatchesPerSecond * seconds));
    std::atomic<bool> writerDone{false};
    double writerCpu = 0;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const TClock::time_point began = TClock::now();
    std::thread writer([&] {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        std::int64_t written = 0;
        std::string batch;
        for (int b = 0; fd >= 0 && b < BatchesPerSecond * seconds; ++b) {
            std::this_thread::sleep_until(began + std::chrono::milliseconds(1000 / BatchesPerSecond) * b);
            batch.clear();
            for (int i = 0; i < perBatch && static_cast<std::size_t>(written + i) < lines.size(); ++i)
                batch += lines[static_cast<std::size_t>(written + i)];
            if (::write(fd, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size()))
                break;
            written += perBatch;
            writes.push_back({TClock::now(), written});
        }
        if (fd >= 0)
            ::close(fd);
        writerCpu = CpuSeconds(RUSAGE_THREAD);
        writerDone = true;
    });
    ticker.start();
    lastTick = TClock::now();
    const std::int64_t total = static_cast<std::int64_t>(perBatch) * BatchesPerSecond * seconds;
    while (!writerDone || view.Store().Count() - startCount < total) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (writerDone && TClock::now() - writes.back().At > std::chrono::seconds(10))
            break; // some never came: reported below
    }
    writer.join();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore - writerCpu;
    ticker.stop();
    ::truncate(file.c_str(), originalSize);

    std::vector<double> lags;
    std::size_t at = 0;
    for (const TWrite& write : writes) {
        while (at < shown.size() && shown[at].second < write.Lines)
            ++at;
        if (at == shown.size())
            break;
        lags.push_back(std::chrono::duration<double, std::milli>(shown[at].first - write.At).count());
    }
    const std::int64_t arrived = view.Store().Count() - startCount;
    std::printf("appended %lld lines at %d a second for %d s; %lld taken in, %d rows shown\n",
                static_cast<long long>(total), rate, seconds, static_cast<long long>(arrived), view.RowCount());
    if (!lags.empty())
        std::printf("lag from write to shown: median %.0f ms, worst %.0f ms (%zu batches)\n", Median(lags),
                    *std::max_element(lags.begin(), lags.end()), lags.size());
    std::printf("longest stall of the window's thread: %.1f ms\n", longestGap);
    std::printf("CPU besides the writer: %.2f s, %.2f s per million new lines\n", cpu,
                cpu / (static_cast<double>(std::max<std::int64_t>(arrived, 1)) / 1e6));
    return arrived == total ? 0 : 1;
}
