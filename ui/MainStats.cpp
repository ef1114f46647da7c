// SPDX-License-Identifier: MIT
// The statistics panel of the main window: its dock, its "查看" menu item and tool-bar
// button, its saved visibility, and the narrowing of the list that a click in it asks for;
// beside it in the "查看" menu, the choices of decoded URLs and of local time.
#include "LogListView.h"
#include "MainWindow.h"
#include "StatsPanel.h"
#include "text/ShownClock.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>

#include <ctime>

namespace {

const QString VisibleKey = QStringLiteral("StatsPanel/Visible");
const QString AreaKey = QStringLiteral("StatsPanel/Area");
const QString DecodeUrlsKey = QStringLiteral("View/DecodeUrls");
const QString LocalTimeKey = QStringLiteral("View/LocalTime");
constexpr int UsablePanelWidth = 320;

} // namespace

void TfrmMain::CreateStatsPanel(QSettings& Settings)
{
    FStatsPanel = new TStatsPanel(this, FView);
    const auto area = static_cast<Qt::DockWidgetArea>(Settings.value(AreaKey, Qt::BottomDockWidgetArea).toInt());
    addDockWidget(area == Qt::RightDockWidgetArea ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea, FStatsPanel);
    FStatsPanel->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    FStatsPanel->setVisible(Settings.value(VisibleKey, false).toBool());
    // A dock starts as small as its content allows: give the figures and charts room to be read
    // whenever the panel comes into sight that small. Below the list it opens tall enough for
    // the overview and the chart, as long as the list keeps about half the window.
    connect(FStatsPanel, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
        if (!Visible || FStatsPanel->isFloating())
            return;
        const bool beside = dockWidgetArea(FStatsPanel) == Qt::RightDockWidgetArea;
        const int size = beside ? FStatsPanel->width() : FStatsPanel->height();
        const int wanted = beside ? UsablePanelWidth : std::min(FStatsPanel->FirstScreenHeight(), height() * 3 / 5);
        if (size < wanted)
            resizeDocks({FStatsPanel}, {wanted}, beside ? Qt::Horizontal : Qt::Vertical);
    });
    connect(FStatsPanel, &TStatsPanel::FilterRequested, this, &TfrmMain::SearchWithTerm);

    QAction* toggle = FStatsPanel->toggleViewAction();
    toggle->setObjectName(QStringLiteral("mViewStats"));
    auto* mView = new QMenu(menuBar());
    mView->setObjectName(QStringLiteral("mView"));
    mView->addAction(toggle);
    // URLs as they read, percent-decoded; the raw bytes stay in the tooltip and for every command.
    QAction* decode = mView->addAction(QString());
    decode->setObjectName(QStringLiteral("mDecodeUrls"));
    decode->setCheckable(true);
    decode->setChecked(Settings.value(DecodeUrlsKey, false).toBool());
    FView.SetUrlsDecoded(decode->isChecked());
    connect(decode, &QAction::toggled, this, [this](bool Decoded) {
        FView.SetUrlsDecoded(Decoded);
        lstLog->viewport()->update();
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"))
            .setValue(DecodeUrlsKey, Decoded);
    });
    // Dates and times in this machine's zone; the log's UTC stays in every record.
    QAction* local = mView->addAction(QString());
    local->setObjectName(QStringLiteral("mLocalTime"));
    local->setCheckable(true);
    local->setChecked(Settings.value(LocalTimeKey, false).toBool());
    ShowLocalTime(local->isChecked());
    connect(local, &QAction::toggled, this, [this](bool Local) {
        ShowLocalTime(Local);
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"))
            .setValue(LocalTimeKey, Local);
    });
    menuBar()->insertMenu(findChild<QMenu*>(QStringLiteral("mHelp"))->menuAction(), mView);

    btnStats = new QToolButton(pnlToolBar);
    btnStats->setObjectName(QStringLiteral("btnStats"));
    btnStats->setDefaultAction(toggle);
    btnStats->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setTabOrder(edtKeyword, btnStats);
    // The list shrinks and grows with the dock beside it.
    FClient->installEventFilter(this);
}

// The offset in force now, after the date and time captions; copy and export write each
// record's own.
void TfrmMain::ShowZoneCaption(bool Local)
{
    FModel->SetZoneCaption(Local ? tr("本地 %1").arg(QString::fromStdString(FormatOffset(LocalOffsetAt(std::time(nullptr)))))
                                 : QString());
}

void TfrmMain::ShowLocalTime(bool Local)
{
    FView.SetLocalTime(Local);
    ShowZoneCaption(Local);
    lstLog->viewport()->update();
    // A search's typed dates and times are read in the zone shown: searched again.
    if (FView.Filtered() && !FView.Filter().SearchText.empty())
        Refilter(FView.Filter());
    else
        FStatsPanel->Refresh(); // its time axis
}

void TfrmMain::SaveStatsPanel(QSettings& Settings) const
{
    Settings.setValue(VisibleKey, FStatsPanel->isVisibleTo(this) || !FStatsPanel->isHidden());
    Settings.setValue(AreaKey, static_cast<int>(dockWidgetArea(FStatsPanel)));
}
