// SPDX-License-Identifier: MIT
// The commands of the main window: open, close, search, the quick filters, and the filter
// run that rebuilds the list.
#include "AppSettings.h"
#include "LogListView.h"
#include "LogText.h"
#include "MainWindow.h"
#include "StatsPanel.h"
#include "WalkDisplay.h"
#include "logstore/LogUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMovie>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr int PanelTotal = 1;
constexpr int PanelShown = 2;

// How long a load stopped for closing the window may take to end before the window stops
// waiting for it.
constexpr auto LoadEndGrace = std::chrono::milliseconds(500);

// Keeps a widget from painting while a walk changes what it shows.
class TUpdatesSuspended {
public:
    explicit TUpdatesSuspended(QWidget* Widget) : FWidget(Widget) { FWidget->setUpdatesEnabled(false); }
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(true); }
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* FWidget;
};

// What a load thread leaves behind. Shared with the thread, so that a thread the window
// stopped waiting for never writes into a frame that is gone.
struct TLoadRun {
    std::mutex Lock;
    QEventLoop* Waiting = nullptr; // guarded by Lock; cleared when the window stops waiting
    std::promise<void> Ended;
    bool Loaded = false;
    std::exception_ptr Failure;
};

bool EveryFileIsGb18030(const TWebLog& Log)
{
    const auto& files = Log.Files();
    if (files.empty())
        return Log.Encoding() == TTextEncoding::Gb18030;
    return std::all_of(files.begin(), files.end(),
                       [](const TLogFile& File) { return File.Encoding == TTextEncoding::Gb18030; });
}

// Why a file could not be read, in the window's language; the system's text for the rare
// causes.
QString FileErrorText(int Error)
{
    switch (Error) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取权限");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENOTDIR:
        return QStringLiteral("路径中有一段不是文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EIO:
        return QStringLiteral("读取时发生输入/输出错误");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ELOOP:
        return QStringLiteral("符号链接的层次太多");
    default:
        return QString::fromLocal8Bit(std::strerror(Error));
    }
}

} // namespace

// "*" and not "*.*": on Linux many logs have no dot in their names.
QStringList TfrmMain::OpenDialogFilters()
{
    return {QStringLiteral("IIS 日志文件 (*.log *.gz *.bz2 *.xz *.zst *.zip)"), QStringLiteral("所有文件 (*)")};
}

struct TfrmMain::TLoadResult {
    bool Loaded = false;
    bool Stopped = false;
    std::exception_ptr Failure;
};

class TfrmMain::TBusyScope {
public:
    TBusyScope(TfrmMain& Window, TBusy Kind) : FWindow(Window)
    {
        FWindow.FBusy = Kind;
        FWindow.SetProgress(0);
        FWindow.ProgressBar1->show();
        if (Kind == TBusy::Loading) {
            FWindow.pnlLoading->show();
            FWindow.Timer1->start();
        }
    }
    ~TBusyScope()
    {
        FWindow.Timer1->stop();
        FWindow.pnlLoading->hide();
        FWindow.ProgressBar1->hide();
        FWindow.FBusy = TBusy::Idle;
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TfrmMain& FWindow;
};

void TfrmMain::ShowMessage(const QString& Text)
{
    QMessageBox box(QMessageBox::NoIcon, AppSettings::ApplicationTitle(), Text, QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::RunCommand(const std::function<void()>& Command)
{
    try {
        Command();
    } catch (const std::bad_alloc&) {
        ShowMessage(QStringLiteral("内存不足，无法完成这项操作。"));
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()));
    }
}

void TfrmMain::btnOpenClick()
{
    if (Busy())
        return; // one load at a time, and never under a running walk
    QStringList chosen;
    if (FChooseFiles) {
        chosen = FChooseFiles();
    } else if (FChooseFile) {
        if (const std::optional<QString> file = FChooseFile())
            chosen << *file;
    } else {
        QFileDialog dialog(this, QStringLiteral("打开日志文件"));
        dialog.setObjectName(QStringLiteral("dlgOpen"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(OpenDialogFilters());
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
    }
    if (!chosen.isEmpty())
        OpenFiles(chosen);
}

void TfrmMain::OpenFile(const QString& FileName) { OpenFiles({FileName}); }

// Whether Paths asks for one file, which keeps the messages a single log always had.
static bool IsOneFile(const QStringList& Paths) { return Paths.size() == 1 && !QFileInfo(Paths.front()).isDir(); }

void TfrmMain::OpenFiles(const QStringList& Paths)
{
    if (Busy() || Paths.isEmpty())
        return;
    RunCommand([&] {
        const std::optional<TLoadPlan> plan = PlanWithinMemory(Paths);
        if (!plan)
            return;
        if (plan->Sources.empty() && plan->Failures.empty()) { // a folder without a log in it
            ShowMessage(QStringLiteral("没有找到日志文件: %1").arg(Paths.join(QStringLiteral(", "))));
            return;
        }
        FFileFilter = -1;
        const QString onlyFile = plan->Sources.size() == 1 ? QFile::decodeName(plan->Sources.front().Path.c_str())
                                 : IsOneFile(Paths)          ? Paths.front()
                                                             : QString();
        ShowFileName(onlyFile.isEmpty() ? QStringLiteral("%1 个文件").arg(plan->Sources.size())
                                        : QFileInfo(onlyFile).fileName());
        ClearList(); // the old rows go at once: their store is about to be replaced
        const TLoadResult result = LoadInBackground(*plan);
        if (!FClosing && !result.Stopped)
            ShowLoadResult(Paths, result);
    });
    RunPending();
}

// After any load the list shows exactly the new store's passing records, none for logs
// without data or files that could not be read; then the user hears, in one message, every
// file that could not be read. One file asked for keeps the words a single log always had.
void TfrmMain::ShowLoadResult(const QStringList& Paths, const TLoadResult& Result)
{
    ShowLoadedFiles();
    ApplyFilter();
    if (Result.Failure)
        std::rethrow_exception(Result.Failure);
    const std::vector<TLoadFailure>& failures = WebLog->Failures();
    const auto reasonOf = [](const TLoadFailure& Failure) {
        return Failure.Error != 0 ? FileErrorText(Failure.Error) : QString::fromUtf8(Failure.Cause.c_str());
    };
    if (failures.empty())
        return;
    if (IsOneFile(Paths) && failures.size() == 1) {
        const TLoadFailure& failure = failures.front();
        if (failure.BadHeader) {
            ShowMessage(QString::fromUtf8(failure.Cause.c_str()));
        } else if (WebLog->Count() == 0) {
            // The dialog only offers files that exist; one that vanished or cannot be read
            // since is said so rather than shown as an empty log.
            ShowFileName(QString());
            ShowMessage(QStringLiteral("无法读取日志文件: %1\n%2").arg(Paths.front(), reasonOf(failure)));
        } else { // the records before a failed read are shown, and said to be partial
            ShowMessage(QStringLiteral("读取日志文件时出错，只载入了部分记录: %1\n%2").arg(Paths.front(), reasonOf(failure)));
        }
        return;
    }
    QString text = QStringLiteral("以下 %1 个文件未能完整读取：").arg(failures.size());
    for (const TLoadFailure& failure : failures)
        text += QStringLiteral("\n%1: %2").arg(QFile::decodeName(failure.FileName.c_str()), reasonOf(failure));
    if (WebLog->Count() > 0)
        text += QStringLiteral("\n\n其余文件的记录已载入。");
    ShowMessage(text);
}

void TfrmMain::ClearList()
{
    FIndexList->Clear();
    SetRowCount(0);
}

// The load runs on a worker thread while this thread keeps the event loop going: the
// loading animation moves and the window repaints (rows draw empty meanwhile). Only the
// worker touches the store until it is done.
TfrmMain::TLoadResult TfrmMain::LoadInBackground(const TLoadPlan& Plan)
{
    FStatsPanel->Cancel();
    const TBusyScope busy(*this, TBusy::Loading);
    FLoadStop = std::stop_source();
    auto run = std::make_shared<TLoadRun>();
    std::future<void> ended = run->Ended.get_future();
    QEventLoop waiting;
    run->Waiting = &waiting;
    auto load = [run, Plan, stop = FLoadStop.get_token()] { // a copy: a stalled load may outlive this call
        try {
            run->Loaded = WebLog->LoadFromFiles(Plan, stop);
        } catch (...) {
            run->Failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(run->Lock);
        run->Ended.set_value();
        if (run->Waiting != nullptr)
            QMetaObject::invokeMethod(run->Waiting, &QEventLoop::quit, Qt::QueuedConnection);
    };
    std::thread worker;
    try {
        worker = FStartThread(load);
    } catch (const std::system_error&) {
        load(); // no thread to be had: the log is read here, with the window standing still
    }
    FQuitLoadWait = [&waiting] { waiting.quit(); };
    if (!FClosing && ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        waiting.exec();
    FQuitLoadWait = nullptr;
    {
        const std::lock_guard<std::mutex> hold(run->Lock);
        run->Waiting = nullptr;
    }
    // The loop ends early only when the window closes; a read that the stop cannot reach
    // (a stalled network share) must not keep the process alive without its window.
    const bool hasEnded = FClosing ? ended.wait_for(LoadEndGrace) == std::future_status::ready : (ended.wait(), true);
    if (!hasEnded) {
        worker.detach();
        FAbandonLoad();
        return {false, true, nullptr};
    }
    if (worker.joinable())
        worker.join();
    return {run->Loaded, FLoadStop.stop_requested(), run->Failure};
}

void TfrmMain::mCloseClick()
{
    if (Busy()) {
        FPending = TPending::Close;
        if (FBusy == TBusy::Loading)
            FLoadStop.request_stop(); // no use reading what is closed right after
        return;
    }
    ClearList();
    FFileFilter = -1;
    ShowFileName(QString());
    FStatsPanel->Refresh();
    SetStatusPanelText(PanelTotal, QStringLiteral("总条数: "));
    SetStatusPanelText(PanelShown, QStringLiteral("显示条数: "));
}

void TfrmMain::btnSearchClick()
{
    FFileFilter = -1; // a search looks through every file again
    RunCommand([this] { ApplyFilter(); });
}

void TfrmMain::edtKeywordKeyPress(QChar Key)
{
    if (Key == QChar(13))
        btnSearch->click();
}

void TfrmMain::ChangeCheckableFilter(QCheckBox* Sender)
{
    // The two crawler boxes exclude each other; unticking the other one runs nothing.
    QCheckBox* other = nullptr;
    if (Sender == chkOnlySpider && chkOnlySpider->isChecked())
        other = chkHideSpider;
    else if (Sender == chkHideSpider && chkHideSpider->isChecked())
        other = chkOnlySpider;
    if (other != nullptr) {
        const QSignalBlocker detached(other);
        other->setChecked(false);
    }
    RunCommand([this] { ApplyFilter(); });
}

void TfrmMain::ApplyFilter()
{
    if (Busy()) {
        FPending = TPending::Filter;
        return;
    }
    if (FPending == TPending::Filter || FPending == TPending::Sort)
        FPending = TPending::None; // this run reads the boxes and the sort as they are now
    SetStatusPanelText(PanelTotal, QStringLiteral("总条数: ") + QString::number(WebLog->Count()));
    // The selected record stays selected when it still passes.
    const std::int32_t selected = CurrentRecordIndex();
    const int selectedColumn = lstLog->currentIndex().isValid() ? lstLog->currentIndex().column() : 1;
    FStatsPanel->Cancel(); // it reads the list about to be rebuilt
    ClearList();
    if (WebLog->Count() == 0) {
        SetStatusPanelText(PanelShown, QStringLiteral("显示条数: 0"));
        FStatsPanel->Refresh();
        return;
    }
    ShowDeclaredColumns();

    TFilterSettings settings;
    settings.HideImage = chkHideImage->isChecked();
    settings.OnlySpider = chkOnlySpider->isChecked();
    settings.HideSpider = chkHideSpider->isChecked();
    settings.SearchText = edtKeyword->text().toStdString(); // the engine encodes it for each file
    settings.ExactText = ExactSearchBytes();
    settings.OnlyFile = FFileFilter;
    if (!settings.ExactText && EveryFileIsGb18030(*WebLog)) {
        // No record can hold a character the logs' encoding has no bytes for: say so rather
        // than search for whatever a lossy conversion would make of it.
        const TEncodeError error = Utf8ToGb18030(settings.SearchText).Error;
        if (error != TEncodeError::eeNone) {
            SetStatusPanelText(PanelShown, QStringLiteral("显示条数: 0"));
            throw std::runtime_error(error == TEncodeError::eeNoConverter
                                         ? "这个系统没有 GB18030 转换器，无法在这个日志中搜索。"
                                         : "搜索内容中有日志的编码 (GB18030) 无法表示的字符，无法搜索。");
        }
    }
    {
        const TBusyScope busy(*this, TBusy::Filtering); // commands that arrive wait for the walk
        QCoreApplication::processEvents();
        const TUpdatesSuspended frozen(lstLog);
        FEngine.Run(*WebLog, settings, *FIndexList, [this](int Value) {
            SetProgress(Value * 5);
            QCoreApplication::processEvents();
        });
        SortIndexList(); // the list always shows the filtered records in the chosen order
    }
    SetRowCount(FIndexList->Count());
    SelectRecord(selected, selectedColumn);
    SetStatusPanelText(PanelShown, QStringLiteral("显示条数: ") + QString::number(FModel->rowCount()));
    FStatsPanel->Refresh();
    RunPending();
}

// Columns the log declares are shown (at the width they had, the designed one unless the
// user changed it); the others are hidden.
void TfrmMain::ShowDeclaredColumns()
{
    for (int column = 0; column < FieldCount; ++column)
        lstLog->setColumnHidden(column + 1, !WebLog->HasField(column));
}

// The exact bytes of a value a filter-by item put into the box, while the box still shows it.
std::optional<std::pair<TTextEncoding, std::string>> TfrmMain::ExactSearchBytes() const
{
    if (FKeywordBytes && FKeywordBytes->Text == edtKeyword->text())
        return std::make_pair(FKeywordBytes->Encoding, FKeywordBytes->Bytes);
    return std::nullopt;
}

std::int32_t TfrmMain::CurrentRecordIndex() const
{
    if (FCurrentRecord == nullptr || WebLog == nullptr || WebLog->Count() == 0)
        return -1;
    return static_cast<std::int32_t>(FCurrentRecord - WebLog->GetRecord(0));
}

// Selects the row of Record, if the list shows it, and brings it into view. The list may be
// in any order (a sort), so the row is looked for, not bisected.
void TfrmMain::SelectRecord(std::int32_t Record, int Column)
{
    if (Record < 0)
        return;
    const std::int32_t* items = FIndexList->Data();
    const std::int32_t* found = std::find(items, items + FIndexList->Count(), Record);
    if (found == items + FIndexList->Count())
        return;
    const QModelIndex index = FModel->index(static_cast<int>(found - items), Column);
    lstLog->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstLog->scrollTo(index);
}

void TfrmMain::SetProgress(int Value)
{
    // The bar itself repaints only when a value moves it by a whole chunk; every step shows.
    ProgressBar1->setValue(Value);
    ProgressBar1->repaint();
}

// Runs, once, what arrived while the list was being rebuilt or the store loaded.
void TfrmMain::RunPending()
{
    if (Busy() || FClosing)
        return;
    const TPending pending = std::exchange(FPending, TPending::None);
    if (pending == TPending::Filter)
        RunCommand([this] { ApplyFilter(); });
    else if (pending == TPending::Sort)
        RunCommand([this] { SortShownRows(); });
    else if (pending == TPending::Close)
        mCloseClick();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* Event)
{
    // Any drop of files is taken, so that one that cannot be opened is told why.
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* Event)
{
    QStringList paths;
    for (const QUrl& url : Event->mimeData()->urls()) {
        if (!url.isLocalFile())
            return RefuseDrop(QStringLiteral("只能打开本机上的文件"));
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    if (Busy())
        return RefuseDrop(FBusy == TBusy::Loading ? QStringLiteral("正在载入日志，请稍后再拖入文件")
                                                  : QStringLiteral("正在筛选记录，请稍后再拖入文件"));
    Event->acceptProposedAction();
    // Not inside the drop: the dragging source waits for the drop to return.
    QTimer::singleShot(0, this, [this, paths] { OpenFiles(paths); });
}

void TfrmMain::RefuseDrop(const QString& Why)
{
    constexpr int ShownFor = 5000; // milliseconds
    StatusBar1->showMessage(Why, ShownFor);
}
