// SPDX-License-Identifier: MIT
#pragma once

#include "statistics/LogStatistics.h"
#include "view/LogView.h"

#include <QDockWidget>
#include <QElapsedTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QChartView;
class QFormLayout;
class QTabWidget;
class QLabel;
class QTableWidget;

// The "统计" panel: the figures of the shown records, recomputed after every filter walk on
// the view's statistics worker while the list stays usable. Nothing is computed while it is hidden; it
// catches up when shown. A click on an entry of a top list or on a status code asks for
// the list to be narrowed to exactly the records it counts (FilterRequested gives the term).
class QTimer;

class TStatsPanel : public QDockWidget {
    Q_OBJECT

public:
    TStatsPanel(QWidget* Parent, TLogView& View);
    ~TStatsPanel() override;

    // The shown records changed (a walk ended, the log was closed): recompute when shown.
    void Refresh();
    // Following added rows and the view grew the last figures by them: shown as they are.
    void ShowGrown();
    // Stops a running computation and waits for it: before the list or the store changes.
    void Cancel();
    // Whether a computation runs, and how many have finished (for tests and benchmarks).
    // The height that shows the overview and the requests chart whole, title bar included: the
    // panel opens this tall when it can.
    int FirstScreenHeight() const;
    bool Computing() const { return FView.StatisticsRunning() && !FDelivered; }
    int Computations() const { return FComputations; }
    // The fixed texts in the language chosen, and what the panel shows worded again. The
    // window calls it, before it words the panel's menu item, which follows the panel's title.
    void Retranslate();

signals:
    void FilterRequested(const QString& Term);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Start();
    void ShowFigures(const TLogStatistics& Stats);
    void ShowNothing(std::function<QString()> Why);
    // Shares are of Of records (the 404s for the 404 list).
    void FillTopList(QTableWidget* Table, const std::optional<std::vector<TTopEntry>>& Entries, bool Uris,
                     bool Agents, std::int64_t Of);
    void Clicked(QTableWidget* Table, int Row);

    TLogView& FView;
    std::uint64_t FRun = 0;   // the computation whose result is awaited
    bool FStale = true;       // the shown records changed since the figures were computed
    // The figures grow with every batch that following takes in; the panel shows them at most
    // a few times a second (its tables and charts are rebuilt each time).
    bool FGrown = false; // grown figures wait to be shown
    QElapsedTimer FGrownShown;
    QTimer* FGrownTimer = nullptr;
    bool FDelivered = true;
    int FComputations = 0;

    QLabel* FOverview = nullptr;
    QFormLayout* FOverviewLayout = nullptr;
    QTabWidget* FTabs = nullptr;
    std::optional<TLogStatistics> FShown;  // the figures shown, to be worded again
    std::function<QString()> FWhyNothing; // or why there are none
    QWidget* FBody = nullptr;
    std::array<QLabel*, 9> FFigures{};
    QLabel* FLeftOut = nullptr;
    QChartView* FRequests = nullptr;
    QChartView* FClasses = nullptr;
    QTableWidget* FStatusCodes = nullptr;
    std::array<QTableWidget*, TopListCount> FTopLists{};
};
