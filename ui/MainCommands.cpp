// SPDX-License-Identifier: MIT
// The commands of the main window: open, close, search, the quick filters, and the filter
// run that rebuilds the list.
#include "AppSettings.h"
#include "LogListView.h"
#include "LogText.h"
#include "MainWindow.h"
#include "logstore/LogUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMovie>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

namespace {

constexpr int PanelFileName = 0;
constexpr int PanelTotal = 1;
constexpr int PanelShown = 2;

// Restores the list's painting and hides the bar however a filter walk ends.
class TWalkDisplay {
public:
    TWalkDisplay(QWidget* List, QProgressBar* Bar) : FList(List), FBar(Bar)
    {
        FList->setUpdatesEnabled(false);
        FBar->setValue(0);
        FBar->show();
    }
    ~TWalkDisplay()
    {
        FBar->hide();
        FList->setUpdatesEnabled(true);
    }
    TWalkDisplay(const TWalkDisplay&) = delete;
    TWalkDisplay& operator=(const TWalkDisplay&) = delete;

private:
    QWidget* FList;
    QProgressBar* FBar;
};

} // namespace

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
        dialog.setNameFilters({QStringLiteral("IIS 日志文件 (*.log *.gz *.bz2 *.xz *.zst *.zip)"),
                               QStringLiteral("所有文件 (*.*)")});
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
    }
    if (!chosen.isEmpty())
        OpenFiles(chosen);
}

void TfrmMain::OpenFile(const QString& FileName) { OpenFiles({FileName}); }

// The load runs on a worker thread while this thread keeps the event loop going: the
// loading animation moves and the window repaints (rows draw empty meanwhile). Only this
// function touches the store until the worker is done.
bool TfrmMain::LoadInBackground(const TLoadPlan& Plan)
{
    FCurrentRecord = nullptr; // its record is about to be freed
    FBusy = TBusy::Loading;
    FLoadStop = std::stop_source();
    bool loaded = false;
    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker([&, stop = FLoadStop.get_token()] {
        try {
            loaded = WebLog->LoadFromFiles(Plan, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join(); // at once, or soon after a stop when the application quits meanwhile
    FBusy = TBusy::Idle;
    if (failure)
        std::rethrow_exception(failure);
    return loaded;
}

void TfrmMain::mCloseClick()
{
    if (Busy()) {
        FPending = TPending::Close;
        return;
    }
    SetRowCount(0);
    FFileFilter = -1;
    FStatusPanels[PanelFileName]->setToolTip(QString());
    SetStatusPanelText(PanelFileName, QStringLiteral("文件名: "));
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
    if (FPending == TPending::Filter)
        FPending = TPending::None; // this run reads the boxes as they are now
    SetStatusPanelText(PanelTotal, QStringLiteral("总条数: ") + QString::number(WebLog->Count()));
    SetRowCount(0);
    FIndexList->Clear();
    if (WebLog->Count() == 0) {
        SetStatusPanelText(PanelShown, QStringLiteral("显示条数: 0"));
        return;
    }
    // Columns the log did not declare are hidden; nothing ever widens them again.
    for (int column = 0; column < FieldCount; ++column)
        if (!WebLog->HasField(column))
            lstLog->setColumnWidth(column + 1, 0);

    TFilterSettings settings;
    settings.HideImage = chkHideImage->isChecked();
    settings.OnlySpider = chkOnlySpider->isChecked();
    settings.HideSpider = chkHideSpider->isChecked();
    settings.SearchText = edtKeyword->text().toStdString(); // the engine encodes it for each file
    settings.OnlyFile = FFileFilter;

    FBusy = TBusy::Filtering; // from here on, commands that arrive wait for the walk
    try {
        QCoreApplication::processEvents();
        const TWalkDisplay display(lstLog, ProgressBar1);
        FEngine.Run(*WebLog, settings, *FIndexList, [this](int Value) {
            ProgressBar1->setValue(Value * 5);
            QCoreApplication::processEvents();
        });
    } catch (...) {
        FBusy = TBusy::Idle;
        throw;
    }
    FBusy = TBusy::Idle;
    SetRowCount(FIndexList->Count());
    SetStatusPanelText(PanelShown, QStringLiteral("显示条数: ") + QString::number(FModel->rowCount()));
    RunPending();
}

// Runs, once, what arrived while the list was being rebuilt or the store loaded.
void TfrmMain::RunPending()
{
    if (Busy() || FClosing)
        return;
    const TPending pending = std::exchange(FPending, TPending::None);
    if (pending == TPending::Filter)
        RunCommand([this] { ApplyFilter(); });
    else if (pending == TPending::Close)
        mCloseClick();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* Event)
{
    const QList<QUrl> urls = Event->mimeData()->urls();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& Url) { return Url.isLocalFile(); }))
        Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* Event)
{
    QStringList paths;
    for (const QUrl& url : Event->mimeData()->urls()) {
        if (!url.isLocalFile())
            return;
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    Event->acceptProposedAction();
    // Not inside the drop: the dragging source waits for the drop to return.
    QTimer::singleShot(0, this, [this, paths] { OpenFiles(paths); });
}
