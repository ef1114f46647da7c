// SPDX-License-Identifier: MIT
// The statistics panel of the main window: its dock, its "查看" menu item and tool-bar
// button, its saved visibility, and the narrowing of the list that a click in it asks for.
#include "MainWindow.h"
#include "StatsPanel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>

namespace {

const QString VisibleKey = QStringLiteral("StatsPanel/Visible");
const QString AreaKey = QStringLiteral("StatsPanel/Area");
constexpr int UsablePanelSize = 320;

} // namespace

void TfrmMain::CreateStatsPanel(QSettings& Settings)
{
    FStatsPanel = new TStatsPanel(this, FView);
    const auto area = static_cast<Qt::DockWidgetArea>(Settings.value(AreaKey, Qt::BottomDockWidgetArea).toInt());
    addDockWidget(area == Qt::RightDockWidgetArea ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea, FStatsPanel);
    FStatsPanel->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    FStatsPanel->setVisible(Settings.value(VisibleKey, false).toBool());
    // A dock starts as narrow as its narrowest content allows: give the figures and charts
    // room to be read whenever the panel comes into sight that narrow.
    connect(FStatsPanel, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
        if (!Visible || FStatsPanel->isFloating())
            return;
        const bool beside = dockWidgetArea(FStatsPanel) == Qt::RightDockWidgetArea;
        const int size = beside ? FStatsPanel->width() : FStatsPanel->height();
        if (size < UsablePanelSize)
            resizeDocks({FStatsPanel}, {UsablePanelSize}, beside ? Qt::Horizontal : Qt::Vertical);
    });
    connect(FStatsPanel, &TStatsPanel::FilterRequested, this, [this](const QString& Text) {
        edtKeyword->setText(Text);
        ApplyFilter();
    });

    QAction* toggle = FStatsPanel->toggleViewAction();
    toggle->setObjectName(QStringLiteral("mViewStats"));
    toggle->setText(QStringLiteral("统计(&S)"));
    auto* mView = new QMenu(QStringLiteral("查看(&V)"), menuBar());
    mView->setObjectName(QStringLiteral("mView"));
    mView->addAction(toggle);
    menuBar()->insertMenu(findChild<QMenu*>(QStringLiteral("mHelp"))->menuAction(), mView);

    btnStats = new QToolButton(pnlToolBar);
    btnStats->setObjectName(QStringLiteral("btnStats"));
    btnStats->setDefaultAction(toggle);
    btnStats->setText(QStringLiteral("统计"));
    btnStats->setToolTip(QStringLiteral("显示或隐藏统计面板"));
    btnStats->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnStats->lower(); // the progress bar of a walk shows over it
    setTabOrder(edtKeyword, btnStats);
    // The list shrinks and grows with the dock beside it.
    FClient->installEventFilter(this);
}

void TfrmMain::SaveStatsPanel(QSettings& Settings) const
{
    Settings.setValue(VisibleKey, FStatsPanel->isVisibleTo(this) || !FStatsPanel->isHidden());
    Settings.setValue(AreaKey, static_cast<int>(dockWidgetArea(FStatsPanel)));
}
