// SPDX-License-Identifier: MIT
// The window's language: the "语言 / Language" menu, and every fixed text of the window worded
// in the language chosen, at start and again at each change, without a restart.
#include "LogListView.h"
#include "MainWindow.h"
#include "RecentFiles.h"
#include "SearchBox.h"
#include "StatsPanel.h"
#include "Translations.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr QSize LoadingLabelSize(26, 24); // as designed, for two Chinese characters a line

template <typename TObject>
TObject* Child(const QObject* Parent, const char* Name)
{
    return Parent->findChild<TObject*>(QLatin1String(Name));
}

} // namespace

// The menu's title and its items name each language in itself, so that whoever cannot read
// the window's language finds their own.
void TfrmMain::CreateLanguageMenu()
{
    auto* mLanguage = new QMenu(QStringLiteral("语言 / Language"), menuBar());
    mLanguage->setObjectName(QStringLiteral("mLanguage"));
    auto* group = new QActionGroup(mLanguage);
    const std::pair<TWindowLanguage, QString> languages[] = {{TWindowLanguage::Chinese, QStringLiteral("中文")},
                                                             {TWindowLanguage::English, QStringLiteral("English")}};
    for (const auto& [language, name] : languages) {
        QAction* item = mLanguage->addAction(name);
        const std::string_view code = LanguageName(language);
        item->setObjectName(QStringLiteral("mLanguage_") + QLatin1String(code.data(), static_cast<qsizetype>(code.size())));
        item->setCheckable(true);
        item->setChecked(WindowLanguage() == language);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [language] {
            if (WindowLanguage() == language)
                return;
            SetWindowLanguage(language);
            SaveLanguageChoice(language);
        });
    }
    menuBar()->insertMenu(Child<QMenu>(this, "mHelp")->menuAction(), mLanguage);
}

void TfrmMain::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::LanguageChange && FClient != nullptr)
        RetranslateUi();
    QMainWindow::changeEvent(Event);
}

void TfrmMain::RetranslateUi()
{
    // The menus.
    Child<QMenu>(this, "mFile")->setTitle(tr("文件(&F)"));
    Child<QAction>(this, "mOpen")->setText(tr("打开 (&O)"));
    Child<QAction>(this, "mOpenFolder")->setText(tr("打开文件夹…"));
    Child<QMenu>(this, "mRecent")->setTitle(tr("最近打开(&R)"));
    Child<QAction>(this, "mClose")->setText(tr("关闭 (&C)"));
    Child<QAction>(this, "mQuit")->setText(tr("退出 (&X)"));
    mFollow->setText(tr("跟踪(&T)"));
    mFollow->setIconText(tr("跟踪")); // the button's caption, as the statistics'
    mFollow->setToolTip(tr("跟踪：日志文件写入的新记录随即显示 (Ctrl+T)"));
    mExport->setText(tr("导出…"));
    Child<QMenu>(this, "mOption")->setTitle(tr("选项(&O)"));
    Child<QAction>(this, "mFilter")->setText(tr("筛选(&F)"));
    Child<QMenu>(this, "mView")->setTitle(tr("查看(&V)"));
    FStatsPanel->Retranslate();
    QAction* viewStats = FStatsPanel->toggleViewAction();
    viewStats->setText(tr("统计(&S)"));
    viewStats->setIconText(tr("统计")); // the button's caption, whatever the menu's access key
    // The button's tip too: the button takes it from the action at every toggle.
    viewStats->setToolTip(tr("显示或隐藏统计面板"));
    Child<QAction>(this, "mDecodeUrls")->setText(tr("解码 URL(&D)"));
    QAction* localTime = Child<QAction>(this, "mLocalTime");
    localTime->setText(tr("本地时间(&L)"));
    ShowZoneCaption(localTime->isChecked());
    Child<QMenu>(this, "mHelp")->setTitle(tr("帮助(&H)"));
    Child<QAction>(this, "mAbout")->setText(tr("关于(&A)"));
    Child<QAction>(this, "mLanguage_zh")->setChecked(WindowLanguage() == TWindowLanguage::Chinese);
    Child<QAction>(this, "mLanguage_en")->setChecked(WindowLanguage() == TWindowLanguage::English);
    mOriginalOrder->setText(tr("按原始顺序"));
    // The row menu: the filter items say the current record's value once it opens.
    mCopy->setText(tr("复制 (&C)"));
    mFilter_Uri->setText(tr("筛选此 URI"));
    mFilter_IP->setText(tr("筛选此 IP"));
    mFilter_UserAgent->setText(tr("筛选此 User Agent"));
    mFilter_status->setText(tr("筛选此 status "));
    mFilter_File->setText(tr("筛选: 文件 = "));
    for (QAction* exclude : {mExclude_Uri, mExclude_IP, mExclude_UserAgent, mExclude_status})
        exclude->setText(tr("排除"));
    mnuPopPopup(); // as it was made for the current record

    // The tool bar, the loading panel and the empty list.
    btnOpen->setText(tr("打开"));
    btnFilter->setText(tr("筛选"));
    btnAbout->setText(tr("关于"));
    btnQuit->setText(tr("退出"));
    chkHideImage->setText(tr("不显示图片、JS和CSS"));
    chkOnlySpider->setText(tr("只显示搜索引擎"));
    chkHideSpider->setText(tr("不显示搜索引擎"));
    lblSearch->setText(tr("智能搜索"));
    btnSearch->setToolTip(tr("开始搜索"));
    btnStats->setText(tr("统计"));
    auto* loading = Child<QLabel>(this, "lblLoading");
    loading->setText(tr("正在\n载入"));
    loading->resize(LoadingLabelSize.expandedTo(loading->sizeHint())); // a longer word still shows whole
    lblStart->setText(tr("打开日志：按 Ctrl+O 选择文件，把日志文件或文件夹拖到这里，\n或从“文件 > 最近打开”中选一个。"));
    FSearchBox->Retranslate();
    FRecentFiles->Retranslate();
    FModel->Retranslate();

    // The status bar, the title and the search's message say again what they said.
    StatusBar1->setToolTip(tr("访问官方网站"));
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        if (FStatusWords[panel])
            ShowStatusPanelText(panel, FStatusWords[panel]());
    ShowTitle(FTitleWords);
    if (!tmrFollowNote->isActive()) // a note passes soon, in the language it was made in
        ShowFollowState();
    if (FSearchWords)
        lblSearchMessage->setText(FSearchWords());
    lblSearchMessage->setToolTip(lblSearchMessage->text());
}
