// SPDX-License-Identifier: MIT
#include "StatsPanel.h"

#include "CoreMessages.h"
#include "LogText.h"
#include "StatsCharts.h"
#include "WindowFont.h"
#include "text/LogDateTime.h"
#include "view/SearchTerms.h"

#include <QChartView>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>


namespace {

// A table header's source text, which Retranslate words.
constexpr int SourceTextRole = Qt::UserRole;

// The overview's figures, in the order of FFigures.
enum TFigure { fgShown, fgSpan, fgVisitors, fgUris, fgBytes, fgErrors, fgCrawlers, fgTimeTaken, fgStatus };
// Object names of the value labels, indexed by TFigure like FigureCaptions below. A new figure
// needs its entry at the same place in the enum and in both arrays.
const char* const FigureNames[] = {"lblStatsShown",    "lblStatsSpan",     "lblStatsVisitors",
                                   "lblStatsUris",     "lblStatsBytes",    "lblStatsErrors",
                                   "lblStatsCrawlers", "lblStatsTimeTaken", "lblStatsState"};
const char* const FigureCaptions[] = {
    QT_TRANSLATE_NOOP("TStatsPanel", "显示/总条数:"), QT_TRANSLATE_NOOP("TStatsPanel", "时间范围:"),
    QT_TRANSLATE_NOOP("TStatsPanel", "独立访客:"),    QT_TRANSLATE_NOOP("TStatsPanel", "不同 URI:"),
    QT_TRANSLATE_NOOP("TStatsPanel", "发送流量:"),    QT_TRANSLATE_NOOP("TStatsPanel", "4xx / 5xx:"),
    QT_TRANSLATE_NOOP("TStatsPanel", "搜索引擎:"),    QT_TRANSLATE_NOOP("TStatsPanel", "耗时(毫秒):"),
    QT_TRANSLATE_NOOP("TStatsPanel", "状态:")};

// The position in this array is the list's number everywhere: in TopListCaptions, FTopLists, the
// tabs, Stats.Top and StatsKey::TopLists.
const char* const TopListNames[TopListCount] = {"tblStatsTopUris",     "tblStatsTopIPs",      "tblStatsTopAgents",
                                                "tblStatsTopReferers", "tblStatsTop404Uris", "tblStatsSlowestUris"};
// Each caption serves twice, as the text of the tab and as the header of the table's first column.
const char* const TopListCaptions[TopListCount] = {
    QT_TRANSLATE_NOOP("TStatsPanel", "URI"),  QT_TRANSLATE_NOOP("TStatsPanel", "IP"),
    QT_TRANSLATE_NOOP("TStatsPanel", "UserAgent"), QT_TRANSLATE_NOOP("TStatsPanel", "来源"),
    QT_TRANSLATE_NOOP("TStatsPanel", "404 URI"), QT_TRANSLATE_NOOP("TStatsPanel", "最慢 URI")};

// Looks a marked literal up in the panel's own translation context, the one named in the
// QT_TRANSLATE_NOOP entries.
QString Tr(const char* Source) { return TStatsPanel::tr(Source); }

// Names of the figures left out, as the overview says them.
QString FigureCaption(std::string_view Key)
{
    static const std::pair<std::string_view, const char*> captions[] = {
        {StatsKey::TimeSpan, QT_TRANSLATE_NOOP("TStatsPanel", "时间范围")},
        {StatsKey::UniqueVisitors, QT_TRANSLATE_NOOP("TStatsPanel", "独立访客")},
        {StatsKey::DistinctUris, QT_TRANSLATE_NOOP("TStatsPanel", "不同 URI")},
        {StatsKey::BytesSent, QT_TRANSLATE_NOOP("TStatsPanel", "发送流量")},
        {StatsKey::ClientErrorShare, QT_TRANSLATE_NOOP("TStatsPanel", "4xx 比例")},
        {StatsKey::ServerErrorShare, QT_TRANSLATE_NOOP("TStatsPanel", "5xx 比例")},
        {StatsKey::CrawlerShare, QT_TRANSLATE_NOOP("TStatsPanel", "搜索引擎比例")},
        {StatsKey::TimeTaken, QT_TRANSLATE_NOOP("TStatsPanel", "耗时")},
        {StatsKey::RequestsOverTime, QT_TRANSLATE_NOOP("TStatsPanel", "请求数图")},
        {StatsKey::StatusCodes, QT_TRANSLATE_NOOP("TStatsPanel", "状态码")},
        {"top_uris", QT_TRANSLATE_NOOP("TStatsPanel", "URI 排行")},
        {"top_client_ips", QT_TRANSLATE_NOOP("TStatsPanel", "IP 排行")},
        {"top_user_agents", QT_TRANSLATE_NOOP("TStatsPanel", "UserAgent 排行")},
        {"top_referers", QT_TRANSLATE_NOOP("TStatsPanel", "来源排行")},
        {"top_404_uris", QT_TRANSLATE_NOOP("TStatsPanel", "404 URI 排行")},
        {"slowest_uris", QT_TRANSLATE_NOOP("TStatsPanel", "最慢 URI 排行")},
    };
    for (const auto& [key, caption] : captions)
        if (key == Key)
            return Tr(caption);
    // A key without a caption is shown as it is. The size is passed along because a string_view
    // need not end in a null character.
    return QString::fromUtf8(Key.data(), static_cast<qsizetype>(Key.size()));
}

// Share is a fraction: 0.1234 becomes "12.3%". The C locale keeps the decimal point the same in
// every language.
QString Percent(double Share) { return QLocale::c().toString(Share * 100, 'f', 1) + QLatin1Char('%'); }
QString Number(std::int64_t Value) { return QLocale::c().toString(static_cast<qlonglong>(Value)); }
QString NotLogged() { return TStatsPanel::tr("未记录"); }
// A figure that reached 2^64 - 1 is a lower bound (LogStatistics.h).
QString AtLeast(bool Bound, const QString& Text) { return Bound ? QStringLiteral("≥ ") + Text : Text; }

// Bytes as people read them, in units of 1024; the exact count goes in a tooltip.
QString ByteSize(std::uint64_t Value)
{
    // Below 1024 the count is exact and has no decimals.
    if (Value < 1024)
        return QStringLiteral("%1 B").arg(Value);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    auto size = static_cast<double>(Value) / 1024;
    std::size_t unit = 0;
    // 1536 bytes become 1.5 KB and 1048576 become 1.0 MB. The check on unit keeps the index inside
    // the table.
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    return QLocale::c().toString(size, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}
QString ExactBytes(std::uint64_t Value)
{
    return TStatsPanel::tr("%1 字节").arg(QLocale::c().toString(static_cast<qulonglong>(Value)));
}

// Where a figure is taken over fewer records than are shown (a header block without its
// column, values that are no number or no real date), it says over how many.
QString TakenOver(const TLogStatistics& Stats, std::string_view Figure)
{
    // With 100 records shown and 80 behind the figure, the note names the 80; with equal counts it
    // is empty.
    const std::int64_t records = Stats.RecordsOf(Figure);
    return records == Stats.Shown ? QString() : TStatsPanel::tr("（取自 %1 条记录）").arg(Number(records));
}

bool Bounded(const TLogStatistics& Stats, std::string_view Figure)
{
    return std::find(Stats.AtLeast.begin(), Stats.AtLeast.end(), Figure) != Stats.AtLeast.end();
}

// Headers are source texts, worded by Retranslate.
QTableWidget* CreateTable(QWidget* Parent, const char* Name, const QList<const char*>& Headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(Headers.size()), Parent);
    table->setObjectName(QLatin1String(Name));
    for (int column = 0; column < table->columnCount(); ++column) {
        // The header has no visible text yet, just its source in SourceTextRole, so a table made
        // here stays without headings until Retranslate has run.
        auto* header = new QTableWidgetItem();
        header->setData(SourceTextRole, QString::fromUtf8(Headers[column]));
        table->setHorizontalHeaderItem(column, header);
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setMinimumHeight(120);
    return table;
}

} // namespace

// Builds all widgets once; later calls change only their contents. The texts are left to
// Retranslate at the end, so a change of language takes the same path as the first wording.
TStatsPanel::TStatsPanel(QWidget* Parent, TLogView& View) : QDockWidget(Parent), FView(View)
{
    setObjectName(QStringLiteral("dckStats"));
    // Set before the charts are made, because they are given font() as it is at that moment.
    setFont(SongTiFont(12));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    FBody = body;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* overview = new QFormLayout();
    for (std::size_t i = 0; i < FFigures.size(); ++i) {
        FFigures[i] = new QLabel(body);
        FFigures[i]->setObjectName(QLatin1String(FigureNames[i]));
        FFigures[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The caption label is left empty and kept in no field; Retranslate finds it again through
        // the value label beside it.
        overview->addRow(new QLabel(body), FFigures[i]);
    }
    layout->addLayout(overview);
    FLeftOut = new QLabel(body);
    FLeftOut->setObjectName(QStringLiteral("lblStatsLeftOut"));
    FLeftOut->setWordWrap(true);
    layout->addWidget(FLeftOut);

    FRequests = CreateRequestsChart(body, font());
    layout->addWidget(FRequests);

    auto* status = new QHBoxLayout();
    FClasses = CreateStatusClassChart(body, font());
    status->addWidget(FClasses, 1);
    FStatusCodes = CreateTable(body, "tblStatsStatus", {QT_TR_NOOP("状态码"), QT_TR_NOOP("次数"), QT_TR_NOOP("占比")});
    status->addWidget(FStatusCodes, 1);
    layout->addLayout(status);
    // The handler gets the row alone: whichever cell is clicked, Clicked reads the value from
    // column 0.
    connect(FStatusCodes, &QTableWidget::cellClicked, this, [this](int Row, int) { Clicked(FStatusCodes, Row); });

    auto* tabs = new QTabWidget(body);
    tabs->setObjectName(QStringLiteral("tabStatsTop"));
    for (std::size_t list = 0; list < TopListCount; ++list) {
        // Lists of URIs get a fifth column for the mean time and the list of user agents one for
        // crawlers. ShowFigures passes the same two conditions to FillTopList, which writes to
        // column 4 by them, so both places must agree.
        const bool uris = list == tlUris || list == tlNotFoundUris || list == tlSlowestUris;
        QList<const char*> headers = {TopListCaptions[list], QT_TR_NOOP("次数"),
                                      list == tlNotFoundUris ? QT_TR_NOOP("404 占比") : QT_TR_NOOP("占比"), QT_TR_NOOP("流量")};
        if (uris)
            headers << QT_TR_NOOP("平均耗时(毫秒)");
        if (list == tlUserAgents)
            headers << QT_TR_NOOP("搜索引擎");
        QTableWidget* table = CreateTable(tabs, TopListNames[list], headers);
        tabs->addTab(table, QString());
        FTopLists[list] = table;
        connect(table, &QTableWidget::cellClicked, this, [this, table](int Row, int) { Clicked(table, Row); });
    }
    tabs->setMinimumHeight(260);
    layout->addWidget(tabs);
    layout->addStretch(1);
    scroll->setWidget(body);
    setWidget(scroll);
    FOverviewLayout = overview;
    FTabs = tabs;
    // Must come after all widgets exist, since it clears them, and before Retranslate, which calls
    // FWhyNothing when no figures are shown; an empty std::function would throw there.
    ShowNothing([] { return tr("未打开日志"); });
    Retranslate();
}

// The fixed texts anew, and the figures shown (or why there are none) worded again.
void TStatsPanel::Retranslate()
{
    setWindowTitle(tr("统计"));
    for (std::size_t i = 0; i < FFigures.size(); ++i)
        qobject_cast<QLabel*>(FOverviewLayout->labelForField(FFigures[i]))->setText(Tr(FigureCaptions[i]));
    // Finds the status code table and the top lists alike. Each was made by CreateTable, so every
    // column has a header item.
    for (QTableWidget* table : findChildren<QTableWidget*>()) {
        table->setToolTip(tr("单击一项，筛选日志列表"));
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem* header = table->horizontalHeaderItem(column);
            header->setText(Tr(header->data(SourceTextRole).toString().toUtf8().constData()));
        }
    }
    for (std::size_t list = 0; list < TopListCount; ++list)
        FTabs->setTabText(static_cast<int>(list), Tr(TopListCaptions[list]));
    // The statistics are kept in FShown, so they can be worded again without being counted again.
    // The reason for showing nothing is kept as a function for the same purpose: calling it gives
    // the text in the new language.
    if (FShown)
        ShowFigures(*FShown);
    else
        ShowNothing(FWhyNothing);
    // Either call above has overwritten the status line, so a count still under way is announced
    // again.
    if (!FDelivered)
        FFigures[fgStatus]->setText(tr("正在计算…"));
}

// Withdraws a running count while the members still exist. Calls already queued to the panel are
// dropped by Qt along with it.
TStatsPanel::~TStatsPanel() { Cancel(); }

// The height the dock needs to show everything down to the lower edge of the requests chart: the
// chart's place in the body plus bottom margin, title bar and frames.
int TStatsPanel::FirstScreenHeight() const
{
    // Before the panel has been shown the layout may not have run, and the chart's geometry would
    // be out of date.
    FBody->layout()->activate();
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int frames = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    return FRequests->geometry().top() + std::max(FRequests->height(), FRequests->minimumHeight()) +
           FBody->layout()->contentsMargins().bottom() + title + frames;
}

// A hidden panel does not count; it stays marked as stale and showEvent starts the count when it
// appears. Several calls while hidden thus cost a single count.
void TStatsPanel::Refresh()
{
    FStale = true;
    if (isVisible())
        Start();
}

// Takes the figures the view has kept up for added rows instead of starting a count, and redraws
// at most once per 400 ms however often it is called.
void TStatsPanel::ShowGrown()
{
    constexpr qint64 GrownShownEveryMs = 400;
    if (!FDelivered)
        return Refresh(); // a count of older rows is on its way: count again
    FStale = false;
    FGrown = true;
    // Taking FGrown and clearing it in one step lets Cancel disarm a waiting timer: it still
    // fires, but finds false and shows nothing. When the view has no grown figures, those on
    // screen stay.
    const auto showGrown = [this] {
        if (std::exchange(FGrown, false))
            if (std::optional<TLogStatistics> grown = FView.GrownStatistics()) {
                FShown = std::move(grown);
                ShowFigures(*FShown);
            }
        FGrownShown.start();
    };
    // If the last showing was 150 ms ago, the timer is set to the remaining 250 ms. Calls in
    // between find it active and add nothing, as the figures are fetched only when it fires.
    // Before the first showing FGrownShown is not valid, and the figures are shown at once.
    if (FGrownShown.isValid() && FGrownShown.elapsed() < GrownShownEveryMs) {
        if (FGrownTimer == nullptr) {
            FGrownTimer = new QTimer(this);
            FGrownTimer->setSingleShot(true);
            // The timer keeps its own copy of the lambda, which holds just the panel's pointer, so
            // it can outlast this call.
            connect(FGrownTimer, &QTimer::timeout, this, showGrown);
        }
        if (!FGrownTimer->isActive())
            FGrownTimer->start(static_cast<int>(GrownShownEveryMs - FGrownShown.elapsed()));
        return;
    }
    showGrown();
}

void TStatsPanel::showEvent(QShowEvent* Event)
{
    QDockWidget::showEvent(Event);
    if (FStale)
        Start();
}

void TStatsPanel::Cancel()
{
    FGrown = false; // grown figures waiting to be shown are of rows about to change
    ++FRun; // a result already queued is of rows about to change: dropped
    FView.CancelStatistics();
    // No result is awaited any more, so Retranslate does not announce a count and ShowGrown does
    // not ask for a new one.
    FDelivered = true;
}

// Ends any earlier run before looking at the state of the view, so that even when there is nothing
// to count no old result can arrive later.
void TStatsPanel::Start()
{
    Cancel();
    FStale = false;
    // Nothing while a command runs (a load owns the store), and nothing of no rows.
    if (FView.Busy() != TViewBusy::Idle || FView.Store().Count() == 0 || !FView.Filtered()) {
        ShowNothing([] { return tr("未打开日志"); });
        return;
    }
    // Only the status line changes here; the former figures stay readable until the new ones
    // replace them.
    FFigures[fgStatus]->setText(tr("正在计算…"));
    FDelivered = false;
    // The result comes back as a queued call, dropped if the panel is gone or a newer run was
    // started; an error is shown in the panel.
    FRun = FView.StartStatistics([this](std::uint64_t Run, std::optional<TLogStatistics> Stats,
                                 std::exception_ptr Error) {
        // The error is carried as a function, not a text, so that ShowNothing can keep it and
        // Retranslate can word it again.
        std::function<QString()> error;
        if (Error) {
            try {
                // Rethrown to tell the kinds apart. bad_alloc is itself a std::exception, so its
                // handler has to come first.
                std::rethrow_exception(Error);
            } catch (const std::bad_alloc&) {
                error = [] { return tr("内存不足，无法计算统计。"); };
            } catch (const std::exception& failure) {
                // The message is copied, because the exception may be gone when the text is asked
                // for.
                error = [what = std::string(failure.what())] { return CoreMessageText(what); };
            }
        }
        // The widgets are touched only in the queued call, which runs in the panel's own thread.
        // By then StartStatistics has returned and FRun holds the new number, so the comparison
        // inside is with the current run.
        QMetaObject::invokeMethod(
            this,
            [this, Run, stats = std::move(Stats), error] {
                if (Run != FRun)
                    return;
                // Set before the figures are shown, for from here on ShowGrown may build on this
                // result.
                FDelivered = true;
                ++FComputations;
                if (stats) {
                    FShown = std::move(stats);
                    ShowFigures(*FShown);
                } else {
                    ShowNothing(error);
                }
            },
            Qt::QueuedConnection);
    });
}

void TStatsPanel::ShowNothing(std::function<QString()> Why)
{
    // Forgetting the old figures makes Retranslate take the branch that words the reason.
    FShown.reset();
    FWhyNothing = std::move(Why);
    // Clears the status label with the others, so the reason must be written after this loop.
    for (QLabel* label : FFigures)
        label->clear();
    FFigures[fgStatus]->setText(FWhyNothing());
    FLeftOut->clear();
    for (QLabel* label : FFigures)
        label->setToolTip(QString());
    FStatusCodes->setRowCount(0);
    for (QTableWidget* table : FTopLists)
        table->setRowCount(0);
    // Nothing to show is not "not logged": the charts stay empty.
    ClearChart(FRequests, tr("请求数"));
    ClearChart(FClasses, tr("状态码类别"));
}

// Fills every widget from one result. It is also called for unchanged statistics after a change of
// language, so each part replaces what was there before.
void TStatsPanel::ShowFigures(const TLogStatistics& Stats)
{
    // A figure declared but taken over no shown record is "not logged" too, never 0; with no
    // record shown there is nothing to say.
    const QString none = Stats.Shown == 0 ? QString() : NotLogged();
    // Text is a function called only when Has is true, so the lambdas below may dereference their
    // optionals without a check of their own.
    const auto show = [&](TFigure Figure, std::string_view Key, bool Has, const auto& Text) {
        FFigures[Figure]->setText(Has ? Text() + TakenOver(Stats, Key) : none);
        FFigures[Figure]->setToolTip(QString());
    };
    FFigures[fgShown]->setText(QStringLiteral("%1 / %2").arg(Number(Stats.Shown), Number(Stats.Total)));
    show(fgSpan, StatsKey::TimeSpan, Stats.Span.has_value(), [&] {
        return tr("%1 至 %2").arg(QString::fromStdString(FormatLogTime(Stats.Span->First)),
                                             QString::fromStdString(FormatLogTime(Stats.Span->Last)));
    });
    show(fgVisitors, StatsKey::UniqueVisitors, Stats.UniqueVisitors.has_value(),
         [&] { return Number(*Stats.UniqueVisitors); });
    show(fgUris, StatsKey::DistinctUris, Stats.DistinctUris.has_value(), [&] { return Number(*Stats.DistinctUris); });
    show(fgBytes, StatsKey::BytesSent, Stats.BytesSent.has_value(),
         [&] { return AtLeast(Bounded(Stats, StatsKey::BytesSent), ByteSize(*Stats.BytesSent)); });
    // Has to follow show, which empties the tooltip.
    if (Stats.BytesSent)
        FFigures[fgBytes]->setToolTip(ExactBytes(*Stats.BytesSent));
    // The two shares stand on one line, and the client share decides whether it is filled; a
    // missing server share then counts as 0.
    show(fgErrors, StatsKey::ClientErrorShare, Stats.ClientErrorShare.has_value(), [&] {
        return QStringLiteral("%1 / %2").arg(Percent(*Stats.ClientErrorShare),
                                             Percent(Stats.ServerErrorShare.value_or(0)));
    });
    show(fgCrawlers, StatsKey::CrawlerShare, Stats.CrawlerShare.has_value(),
         [&] { return Percent(*Stats.CrawlerShare); });
    show(fgTimeTaken, StatsKey::TimeTaken, Stats.TimeTaken.has_value(), [&] {
        // The sign for a lower bound is put before the maximum alone, not before the percentiles.
        const QString bound = Bounded(Stats, StatsKey::TimeTaken) ? QStringLiteral("≥ ") : QString();
        return tr("中位 %1, 95%: %2, 99%: %3, 最大 %4%5")
            .arg(Stats.TimeTaken->Median)
            .arg(Stats.TimeTaken->P95)
            .arg(Stats.TimeTaken->P99)
            .arg(bound)
            .arg(Stats.TimeTaken->Max);
    });
    FFigures[fgStatus]->setText(tr("已完成"));

    // Each entry reads as the figure's caption followed by its columns in brackets. With nothing
    // left out the label is emptied, which also removes the note of an earlier log.
    QStringList leftOut;
    for (const TLeftOutFigure& left : Stats.LeftOut)
        leftOut << QStringLiteral("%1 (%2)").arg(FigureCaption(left.Figure), QString::fromStdString(left.Columns));
    FLeftOut->setText(leftOut.isEmpty() ? QString()
                                        : tr("日志未记录的列，不统计: ") + leftOut.join(QStringLiteral(", ")));

    ShowRequestsOverTime(FRequests, Stats.RequestsOverTime);
    ShowStatusClasses(FClasses, Stats.StatusCodes);
    // Dropping all rows first deletes their items, so none of an earlier result remain when the
    // codes are absent this time.
    FStatusCodes->setRowCount(0);
    if (Stats.StatusCodes) {
        FStatusCodes->setRowCount(static_cast<int>(Stats.StatusCodes->size()));
        for (int row = 0; row < FStatusCodes->rowCount(); ++row) {
            const TStatusCount& code = (*Stats.StatusCodes)[static_cast<std::size_t>(row)];
            FStatusCodes->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(code.Code)));
            FStatusCodes->setItem(row, 1, new QTableWidgetItem(Number(code.Hits)));
            FStatusCodes->setItem(row, 2, new QTableWidgetItem(Percent(code.Share)));
        }
    }
    for (std::size_t list = 0; list < TopListCount; ++list) {
        // The 404 list's shares are of the 404s: of all shown records they would be tiny.
        const std::int64_t of =
            list == tlNotFoundUris ? Stats.NotFound.value_or(0) : Stats.RecordsOf(StatsKey::TopLists[list]);
        FillTopList(FTopLists[list], Stats.Top[list],
                    list == tlUris || list == tlNotFoundUris || list == tlSlowestUris, list == tlUserAgents, of);
    }
}

void TStatsPanel::FillTopList(QTableWidget* Table, const std::optional<std::vector<TTopEntry>>& Entries, bool Uris,
                              bool Agents, std::int64_t Of)
{
    Table->setRowCount(0);
    // A list that was not logged is greyed out, while one that was logged but has no entries stays
    // enabled and merely empty.
    Table->setEnabled(Entries.has_value());
    if (!Entries)
        return;
    Table->setRowCount(static_cast<int>(Entries->size()));
    for (int row = 0; row < Table->rowCount(); ++row) {
        const TTopEntry& entry = (*Entries)[static_cast<std::size_t>(row)];
        // Each value in the encoding of its own file: a store may mix UTF-8 and GB18030 files.
        Table->setItem(row, 0, new QTableWidgetItem(DecodeLogText(entry.Value, entry.Encoding)));
        Table->setItem(row, 1, new QTableWidgetItem(Number(entry.Hits)));
        // Without records to divide by, the share is 0 and not a division by zero.
        const double share = Of == 0 ? 0.0 : static_cast<double>(entry.Hits) / static_cast<double>(Of);
        Table->setItem(row, 2, new QTableWidgetItem(Percent(share)));
        // The cell is made in any case and stays blank when the entry has no byte count.
        auto* bytes = new QTableWidgetItem();
        if (entry.BytesSent) {
            bytes->setText(AtLeast(entry.AtLeast, ByteSize(*entry.BytesSent)));
            bytes->setToolTip(ExactBytes(*entry.BytesSent));
        }
        Table->setItem(row, 3, bytes);
        // The extra columns begin here. Callers set at most one of Uris and Agents, and
        // CreateTable was given the matching header.
        int column = 4;
        if (Uris)
            Table->setItem(row, column++,
                           new QTableWidgetItem(entry.MeanTimeTaken ? AtLeast(entry.AtLeast, QLocale::c().toString(
                                                                                                 *entry.MeanTimeTaken, 'f', 1))
                                                                    : QString()));
        if (Agents)
            Table->setItem(row, column, new QTableWidgetItem(entry.Crawler ? tr("是") : QString()));
    }
}

// The exact term of the entry, so that the list shows the records it counts: "/" alone, not
// every URI holding a slash; a 404 entry with its status.
void TStatsPanel::Clicked(QTableWidget* Table, int Row)
{
    // A cell without an item or text has no value to filter by, so the click does nothing.
    const QTableWidgetItem* item = Table->item(Row, 0);
    if (item == nullptr || item->text().isEmpty())
        return;
    const std::string value = item->text().toStdString();
    // Builds the term for the clicked value in the given column; the cases below differ only in
    // which column that is.
    const auto term = [&](int Column) { return QString::fromStdString(ColumnTerm(Column, value, TTermUse::Exactly)); };
    // The status table is not in FTopLists, so it has to be dealt with before the search below.
    if (Table == FStatusCodes) {
        emit FilterRequested(term(colStatus));
        return;
    }
    // The position found is the list's number, because the constructor filled FTopLists in that
    // order.
    const std::size_t list = static_cast<std::size_t>(std::find(std::begin(FTopLists), std::end(FTopLists), Table) - std::begin(FTopLists));
    switch (list) {
    case tlClientIPs: emit FilterRequested(term(colClientIP)); break;
    case tlUserAgents: emit FilterRequested(term(colUserAgent)); break;
    case tlReferers: emit FilterRequested(term(colReferer)); break;
    case tlNotFoundUris:
        // The space between the two terms means that both must hold.
        emit FilterRequested(term(colUriStem) + QLatin1Char(' ') + QString::fromStdString(ColumnTerm(colStatus, "404", TTermUse::Exactly)));
        break;
    // Covers the lists of the most requested and of the slowest URIs, which both filter by the URI
    // itself.
    default: emit FilterRequested(term(colUriStem)); break;
    }
}
