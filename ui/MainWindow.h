// SPDX-License-Identifier: MIT
#pragma once

#include "LogListModel.h"
#include "filtering/FilterEngine.h"
#include "logstore/RecordIndexList.h"
#include "filtering/RecordSort.h"
#include "logstore/LogRecord.h"
#include "logstore/LogSources.h"
#include "text/Gb18030Converter.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QProgressBar;
class QSettings;
class QPushButton;
class QStatusBar;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
class TLogCellDelegate;
class TLogListView;
class TStatsPanel;

// The main window: tool bar, quick filters and smart search, the virtual log list, the
// loading panel, the status bar and the menus. It owns FIndexList, the record indices that
// the list's rows show, and borrows FCurrentRecord, the record of the selected row, from the
// store; the store (WebLog) belongs to the log-store module and outlives every use here.
// Every control carries its name as objectName.
class TfrmMain : public QMainWindow, public ILogCells {
    Q_OBJECT

public:
    static constexpr int StatusPanelCount = 5;

    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // Life-cycle handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Timer1Timer();

    // The log list.
    QString lstLogVMGetItemInfo(int Item, int Column) const;
    void lstLogDrawSubItem(QPainter* Canvas, int Item, int SubItem, const QRect& Rect,
                           const QStyleOptionViewItem& State) const;
    void lstLogSelectItem(int Item, bool Selected);

    // The dialogs and quitting.
    void btnAboutClick();
    void btnFilterClick();
    void btnQuitClick();
    void StatusBar1Click();

    // The commands.
    void btnOpenClick();
    void mCloseClick();
    void btnSearchClick();
    void edtKeywordKeyPress(QChar Key);
    void ChangeCheckableFilter(QCheckBox* Sender);
    void ApplyFilter();
    // The open command after its file dialog: also taken by a file named on the command
    // line or dropped on the window.
    void OpenFile(const QString& FileName);

    // Sorting the shown rows (MainSort.cpp) and exporting them (MainExport.cpp).
    void lstLogColumnClick();
    void mOriginalOrderClick();
    void mExportClick();
    // Several files and folders (MainFiles.cpp): the open command for a list of paths, with
    // the memory check before the load and one message about every unreadable file after.
    void OpenFiles(const QStringList& Paths);
    void mOpenFolderClick();
    void mFilter_FileClick();
    enum class TMemoryAnswer { LoadAll, LoadNewest, Cancel };
    // Stand in for the dialogs of several files, of a folder and of the memory question.
    void SetFilesChooser(std::function<QStringList()> Chooser) { FChooseFiles = std::move(Chooser); }
    void SetFolderChooser(std::function<std::optional<QString>()> Chooser) { FChooseFolder = std::move(Chooser); }
    void SetMemoryQuestion(std::function<TMemoryAnswer(const TLoadPlan&)> Question)
    {
        FAskMemory = std::move(Question);
    }

    // The row context menu.
    void mnuPopPopup();
    void mCopyClick();
    void mFilter_UriClick();
    void mFilter_IPClick();
    void mFilter_UserAgentClick();
    void mFilter_statusClick();

    // Stands in for the modal open dialog: returns the chosen file, or nothing when the
    // user cancels. Tests set it; by default the dialog is shown.
    void SetFileChooser(std::function<std::optional<QString>()> Chooser) { FChooseFile = std::move(Chooser); }
    // Starts the load's thread; tests make it fail or hold the read back. By default a
    // plain std::thread.
    using TThreadStarter = std::function<std::thread(std::function<void()>)>;
    void SetThreadStarter(TThreadStarter Starter) { FStartThread = std::move(Starter); }
    // What the window does when a load it stopped for closing has not ended soon after:
    // by default it saves the settings and ends the process without waiting for the read.
    void SetAbandonLoad(std::function<void()> Abandon) { FAbandonLoad = std::move(Abandon); }
    // Stands in for the export's save dialog: the chosen file (CSV unless it ends in .tsv),
    // or nothing when the user cancels.
    void SetExportChooser(std::function<std::optional<QString>()> Chooser) { FChooseExportFile = std::move(Chooser); }
    // Whether a load or a filter walk is running (commands that change the list wait).
    bool Busy() const { return FBusy != TBusy::Idle; }

    // The two choices of the open dialog: IIS logs first, then every file.
    static QStringList OpenDialogFilters();

    QString StatusPanelText(int Panel) const;
    void SetStatusPanelText(int Panel, const QString& Text);

    const TIntegerList& IndexList() const { return *FIndexList; }
    TIntegerList& IndexList() { return *FIndexList; }
    const TLogRecord* CurrentRecord() const { return FCurrentRecord; }
    // The list's row count: never more than FIndexList holds. The reset drops the selection,
    // and with it the current record.
    void SetRowCount(int Rows);

    // ILogCells
    QString CellText(int Row, int Column) const override { return lstLogVMGetItemInfo(Row, Column); }
    std::string_view CellBytes(int Row, int Column) const override;
    TTextEncoding RowEncoding(int Row) const override;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateToolBar(QWidget* Client);
    void CreateLoadingPanel(QWidget* Client);
    void CreateStatusBar(QWidget* Client);
    void CreateMenus();
    void CreateShortcuts();
    // Names the open file in the status bar and the title; empty when none is open.
    void ShowFileName(const QString& FileName);
    void RefuseDrop(const QString& Why);
    void CreateStatsPanel(QSettings& Settings);
    void SaveStatsPanel(QSettings& Settings) const;
    void PlaceControls();
    const TLogRecord* RecordOfRow(int Row) const;
    void SaveSettings() const;

    // Runs a command, showing an error it raises in the application's message box.
    void RunCommand(const std::function<void()>& Command);
    void ShowMessage(const QString& Text);
    struct TLoadResult;
    TLoadResult LoadInBackground(const TLoadPlan& Plan);
    std::optional<TLoadPlan> PlanWithinMemory(const QStringList& Paths);
    TMemoryAnswer AskAboutMemory(const TLoadPlan& Plan);
    void ShowLoadResult(const QStringList& Paths, const TLoadResult& Result);
    void ShowLoadedFiles();
    // Empty while one file is open: the leading column then shows nothing.
    QString FileColumnText(int Row) const;
    QString FileNameOfRecord(const TLogRecord* Record) const;
    TTextEncoding RecordEncoding(const TLogRecord* Record) const;
    void ClearList();
    void RunPending();
    void FilterOnColumn(int Column);
    void CreateSortControls();
    void CreateExportControls();
    // Puts FIndexList in the order of the sort indicator; part of a walk (the caller is busy).
    void SortIndexList();
    void SortShownRows();
    void ExportShownRows(const QString& FileName);
    QString FieldText(std::string_view Bytes) const;
    // The bytes the search runs on: those of a filter-by value while the box still shows
    // it, else the box's text in the log's encoding.
    std::optional<std::pair<TTextEncoding, std::string>> ExactSearchBytes() const;
    std::int32_t CurrentRecordIndex() const;
    void SelectRecord(std::int32_t Record, int Column);
    void ShowDeclaredColumns();
    void SetProgress(int Value);

    // A command that would change the list while a load or a walk runs is not run nested:
    // opening is ignored, and the last close or filter request runs once the running
    // command has ended.
    enum class TBusy { Idle, Loading, Filtering, Exporting };
    enum class TPending { None, Sort, Filter, Close }; // a later one includes or replaces a Sort
    // Marks the window busy for one command and shows it; puts everything back however the
    // command ends.
    class TBusyScope;
    TBusy FBusy = TBusy::Idle;
    TPending FPending = TPending::None;
    bool FClosing = false;
    std::stop_source FLoadStop;
    // Quits the local event loop a load waits in; set while one runs.
    std::function<void()> FQuitLoadWait;
    TFilterEngine FEngine;
    std::function<std::optional<QString>()> FChooseFile;
    std::function<QStringList()> FChooseFiles;
    std::function<std::optional<QString>()> FChooseFolder;
    std::function<TMemoryAnswer(const TLoadPlan&)> FAskMemory;
    std::int32_t FFileFilter = -1; // the file "筛选: 文件" narrowed the list to, or -1
    TThreadStarter FStartThread;
    std::function<void()> FAbandonLoad;
    // A value put into the search box by a filter-by item: its exact bytes, the text they
    // decoded to and the encoding they belong to.
    struct TKeywordBytes {
        std::string Bytes;
        QString Text;
        TTextEncoding Encoding;
    };
    std::optional<TKeywordBytes> FKeywordBytes;
    std::function<std::optional<QString>()> FChooseExportFile;
    TRecordSort FSort;
    int FSortedColumn = -1; // the column FIndexList is in the order of; -1 for file order
    bool FSortedDescending = false;

    // State
    std::unique_ptr<TIntegerList> FIndexList;
    const TLogRecord* FCurrentRecord = nullptr;
    bool FShown = false;

    // Controls, owned by Qt's parent chain.
    QWidget* FClient = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnFilter = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnQuit = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chkHideImage = nullptr;
    QCheckBox* chkOnlySpider = nullptr;
    QCheckBox* chkHideSpider = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtKeyword = nullptr;
    QToolButton* btnSearch = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TLogListView* lstLog = nullptr;
    TLogListModel* FModel = nullptr;
    TLogCellDelegate* FDelegate = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* FStatusPanels[StatusPanelCount] = {};
    QString FStatusTexts[StatusPanelCount]; // whole; a panel shows them elided
    QFrame* pnlLoading = nullptr;
    QMovie* FLoadingMovie = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* mnuPop = nullptr;
    QAction* mCopy = nullptr;
    QAction* mFilter_Uri = nullptr;
    QAction* mFilter_IP = nullptr;
    QAction* mFilter_UserAgent = nullptr;
    QAction* mFilter_status = nullptr;
    TStatsPanel* FStatsPanel = nullptr;
    QToolButton* btnStats = nullptr;
    QMenu* mnuHeader = nullptr;
    QAction* mOriginalOrder = nullptr;
    QAction* mExport = nullptr;
    QAction* mFilter_File = nullptr;
};
