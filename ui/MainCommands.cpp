// SPDX-License-Identifier: MIT
// The commands of the main window: open, close, search, the quick filters, and what the
// window shows while the view runs one and after.
#include "AppSettings.h"
#include "CoreMessages.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "RecentFiles.h"
#include "SearchBox.h"
#include "StatsPanel.h"
#include "Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMovie>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

constexpr int PanelTotal = 1;
constexpr int PanelShown = 2;

// Why a file could not be read, in the window's language; the system's text for the rare
// causes.
QString FileErrorText(int Error)
{
    switch (Error) {
    case ENOENT:
        return TfrmMain::tr("文件不存在");
    case EACCES:
    case EPERM:
        return TfrmMain::tr("没有读取权限");
    case EISDIR:
        return TfrmMain::tr("这是一个文件夹");
    case ENOTDIR:
        return TfrmMain::tr("路径中有一段不是文件夹");
    case ENAMETOOLONG:
        return TfrmMain::tr("文件名太长");
    case ENOMEM:
        return TfrmMain::tr("内存不足");
    case EIO:
        return TfrmMain::tr("读取时发生输入/输出错误");
    case EMFILE:
    case ENFILE:
        return TfrmMain::tr("打开的文件太多");
    case ELOOP:
        return TfrmMain::tr("符号链接的层次太多");
    default:
        return QString::fromLocal8Bit(std::strerror(Error));
    }
}

QString SearchProblemText(TSearchProblem Problem)
{
    switch (Problem) {
    case TSearchProblem::spNoConverter: return TfrmMain::tr("这个系统没有 GB18030 转换器，无法在这个日志中搜索。");
    case TSearchProblem::spNotUtf8:
    case TSearchProblem::spNotInEncoding:
    case TSearchProblem::spNone: break;
    }
    return TfrmMain::tr("搜索内容中有日志的编码 (GB18030) 无法表示的字符，无法搜索。");
}

// Whether Paths asks for one file, which keeps the messages a single log always had.
bool IsOneFile(const QStringList& Paths) { return Paths.size() == 1 && !QFileInfo(Paths.front()).isDir(); }

// Why a file could not be read, in the window's words first; the system's or the decoder's
// own words follow as the detail.
QString LoadFailureText(const TLoadFailure& Failure)
{
    const QString detail = QString::fromUtf8(Failure.Cause.c_str());
    QString reason;
    switch (Failure.Kind) {
    case TLoadFailureKind::lfUnreadable:
        if (Failure.Error != 0)
            return FileErrorText(Failure.Error);
        reason = TfrmMain::tr("无法读取");
        break;
    case TLoadFailureKind::lfCutShort: reason = TfrmMain::tr("压缩数据不完整，文件可能被截断"); break;
    case TLoadFailureKind::lfDamaged: reason = TfrmMain::tr("压缩文件或归档已损坏"); break;
    case TLoadFailureKind::lfBadHeader: return CoreMessageText(Failure.Cause); // the whole message already
    case TLoadFailureKind::lfNotRegular: reason = TfrmMain::tr("不是普通文件（管道、设备等），未读取"); break;
    case TLoadFailureKind::lfNestedArchive: reason = TfrmMain::tr("归档中的归档，未读取"); break;
    }
    return detail.isEmpty() ? reason : TfrmMain::tr("%1（%2）").arg(reason, detail);
}

} // namespace

// "*" and not "*.*": on Linux many logs have no dot in their names.
QStringList TfrmMain::OpenDialogFilters()
{
    return {tr("IIS 日志文件 (*.log *.gz *.bz2 *.xz *.zst *.zip)"), tr("所有文件 (*)")};
}

void TfrmMain::ShowMessage(const QString& Text)
{
    QMessageBox box(QMessageBox::NoIcon, AppSettings::ApplicationTitle(), Text, QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::RunCommand(const std::function<void()>& Command)
{
    try {
        Command();
        ShowSearchMessage([this] {
            QStringList warnings;
            for (const TSearchWarning& warning : FView.SearchWarnings())
                warnings << QString::fromStdString(SearchWarningText(warning, CoreMessageLanguage()));
            return warnings.join(tr("；"));
        }, false);
        FSearchRefused = false;
    } catch (const ESearchError& error) {
        FSearchRefused = true;
        // Said under the box, which keeps the text to be mended; the list is as it was.
        ShowSearchMessage([error = error.Error()] {
            return QString::fromStdString(SearchErrorText(error, CoreMessageLanguage()));
        }, true);
    } catch (const std::bad_alloc&) {
        ShowMessage(tr("内存不足，无法完成这项操作。"));
    } catch (const EKeywordEncodingError& error) {
        ShowMessage(SearchProblemText(error.Problem()));
    } catch (const std::exception& error) {
        ShowMessage(CoreMessageText(error.what()));
    }
}

// What the window shows while the view runs a command: the loading panel and its timer for a
// load, the progress bar for a walk or a sort; the list is not painted while its rows are
// rebuilt. A command that arrives meanwhile is the view's to defer.
void TfrmMain::BusyChanged(TViewBusy Busy)
{
    // The pointer says the window works, from the first busy state to the last.
    if ((Busy != TViewBusy::Idle) != FBusyCursor) {
        FBusyCursor = Busy != TViewBusy::Idle;
        if (FBusyCursor)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    ShowStartHint();
    if (Busy == TViewBusy::Idle) {
        if (Following())
            tmrTakeIn->start(); // what arrived during the command
        tmrLoading->stop();
        pnlLoading->hide();
        ProgressBar1->hide();
        if (FWalkShown) {
            FWalkShown = false;
            lstLog->setUpdatesEnabled(true);
        }
        return;
    }
    SetProgress(0);
    if (Busy == TViewBusy::Exporting)
        return; // the export's own dialog shows its progress
    ProgressBar1->show();
    if (Busy == TViewBusy::Loading) {
        pnlLoading->show();
        tmrLoading->start();
    } else if (!FWalkShown) {
        FWalkShown = true;
        lstLog->setUpdatesEnabled(false);
    }
}

void TfrmMain::Progress(int Value)
{
    if (FView.Busy() == TViewBusy::Exporting)
        emit ExportProgressed(Value);
    else if (FView.Busy() == TViewBusy::Walking)
        SetProgress(Value * 5);
}

// The rows the list shows are rebuilt: the list, the counts, the columns, the current row and
// the figures follow.
void TfrmMain::RowsReset()
{
    if (lstLog->currentIndex().isValid())
        FSelectedColumn = std::max(1, lstLog->currentIndex().column());
    FModel->Reset(); // takes the selection without a word: the view keeps the current record
    SelectCurrentRow(FSelectedColumn);
    ShowStartHint();
    if (Busy())
        return;
    const TWebLog& store = FView.Store();
    if (FView.Filtered()) {
        ShowRecordCounts();
        if (store.Count() > 0)
            ShowDeclaredColumns();
    }
    FStatsPanel->Refresh();
}

// The store's records and the rows shown, in the status bar.
void TfrmMain::ShowRecordCounts()
{
    SetStatusPanelWords(PanelTotal, [total = FView.Store().Count()] { return tr("总条数: ") + QString::number(total); });
    SetStatusPanelWords(PanelShown, [shown = FModel->rowCount()] { return tr("显示条数: ") + QString::number(shown); });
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
        QFileDialog dialog(this, tr("打开日志文件"));
        dialog.setObjectName(QStringLiteral("dlgOpen"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(OpenDialogFilters());
        dialog.setOption(QFileDialog::ReadOnly, false);
        const QString folder = TRecentFiles::LastFolder();
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            TRecentFiles::SetLastFolder(dialog.directory().absolutePath());
    }
    if (!chosen.isEmpty())
        OpenFiles(chosen);
}

void TfrmMain::OpenFile(const QString& FileName) { OpenFiles({FileName}); }

void TfrmMain::OpenFiles(const QStringList& Paths)
{
    if (Busy() || Paths.isEmpty())
        return;
    RunCommand([&] {
        const std::optional<TLoadPlan> plan = PlanWithinMemory(Paths);
        if (!plan)
            return;
        if (plan->Sources.empty() && plan->Failures.empty()) { // a folder without a log in it
            ShowMessage(tr("没有找到日志文件: %1").arg(Paths.join(QStringLiteral(", "))));
            return;
        }
        const QString onlyFile = plan->Sources.size() == 1 ? QFile::decodeName(plan->Sources.front().Path.c_str())
                                 : IsOneFile(Paths)          ? Paths.front()
                                                             : QString();
        if (onlyFile.isEmpty())
            ShowFileCount(static_cast<qsizetype>(plan->Sources.size()));
        else
            ShowFileName(QFileInfo(onlyFile).fileName());
        const TLoadOutcome outcome = FView.Open(*plan);
        if (FClosing || outcome.Stopped)
            return;
        if (!plan->Sources.empty())
            FRecentFiles->Add(Paths);
        ShowLoadResult(Paths, outcome);
        StartFollowingIfWanted();
    });
}

// After any load the list shows exactly the new store's passing records, none for logs
// without data or files that could not be read; then the user hears, in one message, every
// file that could not be read. One file asked for keeps the words a single log always had.
void TfrmMain::ShowLoadResult(const QStringList& Paths, const TLoadOutcome& Outcome)
{
    ShowLoadedFiles();
    ApplyFilter();
    if (Outcome.Failure)
        std::rethrow_exception(Outcome.Failure);
    const TWebLog& store = FView.Store();
    const std::vector<TLoadFailure>& failures = store.Failures();
    const auto reasonOf = [](const TLoadFailure& Failure) { return LoadFailureText(Failure); };
    if (failures.empty())
        return;
    if (IsOneFile(Paths) && failures.size() == 1) {
        const TLoadFailure& failure = failures.front();
        if (failure.BadHeader) {
            ShowMessage(CoreMessageText(failure.Cause));
        } else if (store.Count() == 0) {
            // The dialog only offers files that exist; one that vanished or cannot be read
            // since is said so rather than shown as an empty log.
            ShowFileName(QString());
            ShowMessage(tr("无法读取日志文件: %1\n%2").arg(Paths.front(), reasonOf(failure)));
        } else { // the records before a failed read are shown, and said to be partial
            ShowMessage(tr("读取日志文件时出错，只载入了部分记录: %1\n%2").arg(Paths.front(), reasonOf(failure)));
        }
        return;
    }
    QString text = tr("以下 %n 个文件未能完整读取：", nullptr, static_cast<int>(failures.size()));
    for (const TLoadFailure& failure : failures)
        text += QStringLiteral("\n%1: %2").arg(QFile::decodeName(failure.FileName.c_str()), reasonOf(failure));
    if (store.Count() > 0)
        text += tr("\n\n其余文件的记录已载入。");
    ShowMessage(text);
}

// During a load the view stops it, and closes once it has ended.
void TfrmMain::mCloseClick() { FView.Close(); }

// An empty window says how to begin.
void TfrmMain::ShowStartHint() { lblStart->setVisible(!Busy() && !FView.Filtered()); }

void TfrmMain::Closed()
{
    ShowFileName(QString());
    SetStatusPanelWords(PanelTotal, [] { return tr("总条数: "); });
    SetStatusPanelWords(PanelShown, [] { return tr("显示条数: "); });
    ShowFollowState();
}

TFilterSettings TfrmMain::FilterOfControls(bool KeepFile) const
{
    TFilterSettings filter;
    filter.HideImage = chkHideImage->isChecked();
    filter.OnlySpider = chkOnlySpider->isChecked();
    filter.HideSpider = chkHideSpider->isChecked();
    filter.SearchText = edtKeyword->text().toStdString(); // the engine encodes it for each file
    filter.OnlyFile = KeepFile ? FView.Filter().OnlyFile : -1;
    return filter;
}

void TfrmMain::Refilter(const TFilterSettings& Filter)
{
    RunCommand([&] { FView.Refilter(Filter); });
}

void TfrmMain::ApplyFilter() { Refilter(FilterOfControls(true)); }

// A search looks through every file again; one that ran is kept in the box's history.
void TfrmMain::btnSearchClick()
{
    const QString text = edtKeyword->text();
    Refilter(FilterOfControls(false));
    if (!FSearchRefused)
        FSearchBox->Remember(text);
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
    ApplyFilter();
}

// Columns the log declares are shown (at the width they had, the designed one unless the
// user changed it); the others are hidden.
void TfrmMain::ShowDeclaredColumns()
{
    for (int column = 0; column < FieldCount; ++column)
        lstLog->setColumnHidden(column + 1, !FView.Store().HasField(column));
}

// Selects the row of the current record and brings it into view.
void TfrmMain::SelectCurrentRow(int Column)
{
    const std::int32_t row = FView.CurrentRow();
    if (row < 0)
        return;
    const QModelIndex index = FModel->index(static_cast<int>(row), Column);
    lstLog->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstLog->scrollTo(index);
}

void TfrmMain::SetProgress(int Value)
{
    // The bar itself repaints only when a value moves it by a whole chunk; every step shows.
    ProgressBar1->setValue(Value);
    ProgressBar1->repaint();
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
            return RefuseDrop(tr("只能打开本机上的文件"));
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    if (Busy())
        return RefuseDrop(FView.Busy() == TViewBusy::Loading ? tr("正在载入日志，请稍后再拖入文件")
                                                             : tr("正在筛选记录，请稍后再拖入文件"));
    Event->acceptProposedAction();
    // Not inside the drop: the dragging source waits for the drop to return.
    QTimer::singleShot(0, this, [this, paths] { OpenFiles(paths); });
}

void TfrmMain::RefuseDrop(const QString& Why)
{
    constexpr int ShownFor = 5000; // milliseconds
    StatusBar1->showMessage(Why, ShownFor);
}
