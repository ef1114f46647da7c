// SPDX-License-Identifier: MIT
// Following the open log as it is written: the "跟踪" toggle of the 文件 menu and the tool bar,
// taking the new records in on the window's thread, keeping the list at its bottom or in its
// place, and what the status bar says while following.
#include "AppSettings.h"
#include "CoreMessages.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "StatsPanel.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <mutex>

namespace {

const QString FollowKey = QStringLiteral("File/Follow");
constexpr int PanelFollow = 3;
// New records are taken in at most this often: a burst costs one merge per batch, and what
// was written shows well within a second.
constexpr int TakeInIntervalMs = 50;
// A note of the follow thread stays in the status bar this long.
constexpr int NoteShownMs = 10000;
constexpr int NotesInTip = 5;

QString FromPath(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }

} // namespace

// The follow thread's events reach the window through this gate: a queued call on the window's
// thread, and none once the window is gone.
struct TfrmMain::TFollowGate {
    std::mutex Lock;
    TfrmMain* Window = nullptr;
    std::atomic<bool> ReadyPosted{false}; // one queued "ready" at a time: a burst is one call

    void Ready()
    {
        const std::lock_guard lock(Lock);
        if (Window != nullptr && !ReadyPosted.exchange(true))
            QMetaObject::invokeMethod(Window, [window = Window] { window->FollowReady(); }, Qt::QueuedConnection);
    }
    void Notes(const std::vector<TFollowNote>& Notes)
    {
        const std::lock_guard lock(Lock);
        if (Window != nullptr)
            QMetaObject::invokeMethod(Window, [window = Window, Notes] { window->ShowFollowNotes(Notes); },
                                      Qt::QueuedConnection);
    }
    void Close()
    {
        const std::lock_guard lock(Lock);
        Window = nullptr;
    }
};

void TfrmMain::CreateFollowControls(QSettings& Settings)
{
    FFollowGate = std::make_shared<TFollowGate>();
    FFollowGate->Window = this;

    mFollow = new QAction(this); // worded by RetranslateUi
    mFollow->setObjectName(QStringLiteral("mFollow"));
    mFollow->setCheckable(true);
    mFollow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mFollow->setChecked(Settings.value(FollowKey, false).toBool());
    // The user's choice is saved; one made by --follow is for this run.
    connect(mFollow, &QAction::triggered, this, [](bool On) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"))
            .setValue(FollowKey, On);
    });
    connect(mFollow, &QAction::toggled, this, [this](bool On) {
        if (On)
            StartFollowingIfWanted();
        else
            FView.Session().StopFollowing();
        ShowFollowState();
    });
    QMenu* file = findChild<QMenu*>(QStringLiteral("mFile"));
    file->insertAction(findChild<QAction*>(QStringLiteral("mQuitSeparator")), mFollow);

    btnFollow = new QToolButton(pnlToolBar);
    btnFollow->setObjectName(QStringLiteral("btnFollow"));
    btnFollow->setDefaultAction(mFollow);
    btnFollow->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setTabOrder(edtKeyword, btnFollow);

    tmrTakeIn = new QTimer(this);
    tmrTakeIn->setObjectName(QStringLiteral("tmrTakeIn"));
    tmrTakeIn->setSingleShot(true);
    tmrTakeIn->setInterval(TakeInIntervalMs);
    connect(tmrTakeIn, &QTimer::timeout, this, &TfrmMain::TakeInNewRecords);
    tmrFollowNote = new QTimer(this);
    tmrFollowNote->setSingleShot(true);
    tmrFollowNote->setInterval(NoteShownMs);
    connect(tmrFollowNote, &QTimer::timeout, this, &TfrmMain::ShowFollowState);
}

void TfrmMain::CloseFollowGate() { FFollowGate->Close(); }

void TfrmMain::FollowFromStart()
{
    const QSignalBlocker unsaved(mFollow); // --follow is not the saved choice
    mFollow->setChecked(true);
    ShowFollowState();
}

bool TfrmMain::Following() const { return FView.Session().Following(); }

// Following begins on an open log when the toggle is on: after each open, and when it is
// turned on. A log that cannot be followed says so and the toggle stays on for the next.
void TfrmMain::StartFollowingIfWanted()
{
    if (!mFollow->isChecked() || Busy() || Following() || FView.Store().Files().empty())
        return;
    TFollowEvents events;
    events.Ready = [gate = FFollowGate] { gate->Ready(); };
    events.Notes = [gate = FFollowGate](const std::vector<TFollowNote>& Notes) { gate->Notes(Notes); };
    // Following moves the store's record array once, as it begins: no count may read it then.
    FStatsPanel->Cancel();
    const bool started = FView.Session().StartFollowing(FView.Session().Plan().Folders, std::move(events));
    if (!started) {
        FStatsPanel->Refresh();
        ShowFollowNote(tr("无法跟踪这些日志文件"));
        return;
    }
    // Figures counted before following cannot grow: counted again now, before records pour in.
    FStatsPanel->Refresh();
    ShowFollowState();
}

void TfrmMain::FollowReady()
{
    FFollowGate->ReadyPosted = false;
    if (!tmrTakeIn->isActive())
        tmrTakeIn->start();
}

// The new records, through the filter and the sort, into the list; a list at its bottom stays
// there, any other keeps its first shown row and its selection.
void TfrmMain::TakeInNewRecords()
{
    if (!Following() || Busy())
        return; // after a command the records are taken in when it ends (BusyChanged)
    // While the 统计 panel counts, the new records wait: taking them in would cancel the count,
    // and one cancelled by every batch would never end. A count made while following is
    // kept, and grows by the new rows from then on, so this wait comes once per new set of
    // rows (following begun, a filter, a sort).
    if (FStatsPanel->Computing()) {
        tmrTakeIn->start();
        return;
    }
    const QScrollBar* bar = lstLog->verticalScrollBar();
    FFollowAtBottom = bar->value() >= bar->maximum();
    FFollowTopRecord = FView.RecordOfRow(lstLog->rowAt(0));
    TLogView::TTakenIn taken;
    bool failed = true;
    RunCommand([&] {
        taken = FView.TakeInNewRecords();
        failed = false;
    });
    if (failed) { // shown; following such a log goes no further
        mFollow->setChecked(false);
        return;
    }
    if (taken.Records == 0)
        return;
    if (FView.SeveralFiles() != (lstLog->columnWidth(TLogListModel::FileColumn) > 0))
        ShowLoadedFiles(); // a second file arrived: the file column comes into sight
    ShowRecordCounts();
    if (taken.Rows > 0) {
        if (taken.StatisticsGrew)
            FStatsPanel->ShowGrown();
        else
            FStatsPanel->Refresh();
    }
    if (!tmrFollowNote->isActive())
        ShowFollowState();
}

void TfrmMain::RowsAdded(std::int32_t Count, bool AtEnd)
{
    FModel->RowsAdded(Count, AtEnd);
    if (!AtEnd)
        SelectCurrentRow(FSelectedColumn); // a new layout: the selection goes to its record again
    if (FFollowAtBottom) {
        lstLog->scrollToBottom();
    } else if (!AtEnd) {
        const std::int32_t top = FView.RowOfRecord(FFollowTopRecord);
        if (top >= 0)
            lstLog->scrollTo(FModel->index(static_cast<int>(top), 0), QAbstractItemView::PositionAtTop);
    }
}

void TfrmMain::ShowFollowNotes(const std::vector<TFollowNote>& Notes)
{
    bool ended = false;
    for (const TFollowNote& note : Notes) {
        const QString name = QFileInfo(FromPath(note.FileName)).fileName();
        const QString message = QString::fromUtf8(note.Message.c_str());
        switch (note.Kind) {
        case TFollowNote::TKind::Reread:
            ShowFollowNote(tr("%1 已变短或被替换，已从头重新读取").arg(name));
            break;
        case TFollowNote::TKind::Stopped:
            ShowFollowNote(message.isEmpty() ? tr("%1 已停止跟踪").arg(name)
                                             : tr("%1 已停止跟踪: %2").arg(name, CoreMessageText(note.Message)));
            break;
        case TFollowNote::TKind::Disappeared:
            ShowFollowNote(tr("%1 已不存在，已停止跟踪").arg(name));
            break;
        case TFollowNote::TKind::OutOfMemory:
            ended = true;
            ShowFollowNote(tr("内存不足，已停止跟踪"));
            ShowMessage(message.isEmpty() ? tr("内存不足，已停止跟踪。已读取的记录保留。") : CoreMessageText(note.Message));
            break;
        }
    }
    if (ended) {
        // What was read stays: it is taken in, and nothing more is followed.
        TakeInNewRecords();
        mFollow->setChecked(false);
    }
}

// A note in the following panel for a while, and among the last few in its tip.
void TfrmMain::ShowFollowNote(const QString& Note)
{
    FFollowNotes.prepend(Note);
    while (FFollowNotes.size() > NotesInTip)
        FFollowNotes.removeLast();
    SetStatusPanelText(PanelFollow, Note);
    FStatusPanels[PanelFollow]->setToolTip(FFollowNotes.join(QLatin1Char('\n')));
    tmrFollowNote->start();
}

// The following panel: following and the time of the last record, or the name it always shows.
void TfrmMain::ShowFollowState()
{
    tmrFollowNote->stop();
    if (!Following()) {
        SetStatusPanelText(PanelFollow, AppSettings::StatusBarBrand());
        return;
    }
    const std::string last = FView.LastRecordTime();
    SetStatusPanelText(PanelFollow, last.empty() ? tr("跟踪中") : tr("跟踪中 %1").arg(QString::fromStdString(last)));
}
