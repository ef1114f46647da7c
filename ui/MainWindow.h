// SPDX-License-Identifier: MIT
#pragma once

#include "LogListModel.h"
#include "logstore/LogSources.h"
#include "view/LogView.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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
class TRecentFiles;
class TSearchBox;
class TStatsPanel;

// The main window: tool bar, quick filters and smart search, the virtual log list, the
// loading panel, the status bar and the menus. It keeps widgets and commands only: what is
// shown (the rows, the filter, the sort, the current record, the cells) belongs to the view it
// is given, which it hears from (TViewEvents) and asks for every cell. Every control carries
// its name as objectName.
class TfrmMain : public QMainWindow, private TViewEvents {
    Q_OBJECT

public:
    static constexpr int StatusPanelCount = 5;

    explicit TfrmMain(TLogView& View, QWidget* Parent = nullptr);
    ~TfrmMain() override;

    TLogView& View() { return FView; }
    const TLogView& View() const { return FView; }

    // Life-cycle handlers.
    void FormShow();
    void tmrLoadingTimer();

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
    // Runs the filter of the tool bar's boxes (the file filter kept).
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
    // "排除" of a column: adds -column:"value" of the current record to the box's text.
    void ExcludeColumn(int Column);
    // Adds Term to what the box holds (a term alone when it is empty) and searches.
    void SearchWithTerm(const QString& Term);
    const TSearchBox& SearchBox() const { return *FSearchBox; }

    // Stands in for the modal open dialog: returns the chosen file, or nothing when the
    // user cancels. Tests set it; by default the dialog is shown.
    void SetFileChooser(std::function<std::optional<QString>()> Chooser) { FChooseFile = std::move(Chooser); }
    // Stands in for the export's save dialog: the chosen file (CSV unless it ends in .tsv),
    // or nothing when the user cancels.
    void SetExportChooser(std::function<std::optional<QString>()> Chooser) { FChooseExportFile = std::move(Chooser); }
    // What the window does when a load it stopped for closing has not ended soon after: by
    // default it saves the settings and ends the process without waiting for the read.
    void SetAbandonLoad(std::function<void()> Abandon);
    // Whether a load, a walk or an export runs (commands that change the list wait).
    bool Busy() const { return FView.Busy() != TViewBusy::Idle; }

    // The two choices of the open dialog: IIS logs first, then every file.
    static QStringList OpenDialogFilters();

    // Following the open log as it is written (MainFollow.cpp): the "跟踪" toggle, saved.
    // --follow turns it on for this run, without saving.
    void FollowFromStart();
    bool Following() const;
    // Takes in what the follow thread read (its "ready" schedules this, in batches).
    void TakeInNewRecords();

    QString StatusPanelText(int Panel) const;
    // Shows Text as it is; SetStatusPanelWords words a text again whenever the language changes.
    void SetStatusPanelText(int Panel, const QString& Text);
    void SetStatusPanelWords(int Panel, std::function<QString()> Words);

signals:
    // An export's progress, 1 to 19, for its dialog.
    void ExportProgressed(int Value);

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // TViewEvents
    void RowsReset() override;
    void RowsAdded(std::int32_t Count, bool AtEnd) override;
    void Closed() override;
    void BusyChanged(TViewBusy Busy) override;
    void Progress(int Value) override;

    void CreateControls();
    void CreateToolBar(QWidget* Client);
    void CreateLoadingPanel(QWidget* Client);
    void CreateStatusBar();
    void CreateMenus();
    void CreateShortcuts();
    // Names the open file in the status bar and the title; empty when none is open.
    void ShowFileName(const QString& FileName);
    // Or says how many files are open.
    void ShowFileCount(qsizetype Count);
    void ShowTitle(std::function<QString()> Words);
    void ShowStatusPanelText(int Panel, const QString& Text);
    // The language menu (MainLanguage.cpp), and every fixed text of the window in the language
    // chosen; the texts that say something of the log are worded again.
    void CreateLanguageMenu();
    void RetranslateUi();
    void RefuseDrop(const QString& Why);
    void CreateStatsPanel(QSettings& Settings);
    void SaveStatsPanel(QSettings& Settings) const;
    // Dates and times in the machine's zone (本地时间), or the log's UTC.
    void ShowLocalTime(bool Local);
    void ShowZoneCaption(bool Local);
    void PlaceControls();
    void SaveSettings() const;

    // Runs a command, showing an error it raises in the application's message box.
    void RunCommand(const std::function<void()>& Command);
    // Under the box: why the search cannot run (red), or what it said besides its records.
    void ShowSearchMessage(std::function<QString()> Words, bool Error);
    void CreateSearchAids();
    void ShowMessage(const QString& Text);
    // The filter of the tool bar's boxes and search text; the file filter is kept or dropped.
    TFilterSettings FilterOfControls(bool KeepFile) const;
    void Refilter(const TFilterSettings& Filter);
    std::optional<TLoadPlan> PlanWithinMemory(const QStringList& Paths);
    TMemoryAnswer AskAboutMemory(const TLoadPlan& Plan);
    void ShowLoadResult(const QStringList& Paths, const TLoadOutcome& Outcome);
    void ShowLoadedFiles();
    void FilterOnColumn(int Column);
    void CreateSortControls();
    void CreateExportControls();
    void ExportShownRows(const QString& FileName, bool CsvRaw = false);
    QString SuggestedExportFile() const;
    // Selects the view's current row, if any, and brings it into view.
    void SelectCurrentRow(int Column);
    void ShowDeclaredColumns();
    void SetProgress(int Value);
    void ShowStartHint();
    void ShowRecordCounts();
    void CreateFollowControls(QSettings& Settings);
    void CloseFollowGate();
    void StartFollowingIfWanted();
    void FollowReady();
    void ShowFollowNotes(const std::vector<TFollowNote>& Notes);
    void ShowFollowNote(const QString& Note);
    void ShowFollowState();

    TLogView& FView;
    bool FClosing = false;
    bool FShown = false;
    bool FWalkShown = false; // the list's painting is suspended for a walk or a sort
    bool FBusyCursor = false;
    int FSelectedColumn = 1; // the column of the selection to restore after the rows change
    std::function<std::optional<QString>()> FChooseFile;
    std::function<QStringList()> FChooseFiles;
    std::function<std::optional<QString>()> FChooseFolder;
    std::function<TMemoryAnswer(const TLoadPlan&)> FAskMemory;
    std::function<std::optional<QString>()> FChooseExportFile;

    // Controls, owned by Qt's parent chain.
    QWidget* FClient = nullptr;
    QFrame* pnlToolBar = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnFilter = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnQuit = nullptr;
    QGroupBox* grpSearch = nullptr;
    QCheckBox* chkHideImage = nullptr;
    QCheckBox* chkOnlySpider = nullptr;
    QCheckBox* chkHideSpider = nullptr;
    QLabel* lblSearch = nullptr;
    QLineEdit* edtKeyword = nullptr;
    QToolButton* btnSearch = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TLogListView* lstLog = nullptr;
    TLogListModel* FModel = nullptr;
    TLogCellDelegate* FDelegate = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* FStatusPanels[StatusPanelCount] = {};
    QString FStatusTexts[StatusPanelCount]; // whole; a panel shows them elided
    std::function<QString()> FStatusWords[StatusPanelCount]; // a panel's text in the language chosen
    std::function<QString()> FTitleWords = [] { return QString(); }; // the title's file name
    std::function<QString()> FSearchWords; // the search's message
    QFrame* pnlLoading = nullptr;
    QMovie* FLoadingMovie = nullptr;
    QTimer* tmrLoading = nullptr;
    QMenu* mnuPop = nullptr;
    QAction* mCopy = nullptr;
    QAction* mFilter_Uri = nullptr;
    QAction* mFilter_IP = nullptr;
    QAction* mFilter_UserAgent = nullptr;
    QAction* mFilter_status = nullptr;
    QAction* mExclude_Uri = nullptr;
    QAction* mExclude_IP = nullptr;
    QAction* mExclude_UserAgent = nullptr;
    QAction* mExclude_status = nullptr;
    QLabel* lblSearchMessage = nullptr;
    TSearchBox* FSearchBox = nullptr;
    bool FSearchRefused = false; // the last command's search could not be run
    TStatsPanel* FStatsPanel = nullptr;
    QToolButton* btnStats = nullptr;
    QMenu* mnuHeader = nullptr;
    QAction* mOriginalOrder = nullptr;
    QAction* mExport = nullptr;
    QAction* mFilter_File = nullptr;
    QLabel* lblStart = nullptr;
    TRecentFiles* FRecentFiles = nullptr;
    struct TFollowGate;
    std::shared_ptr<TFollowGate> FFollowGate;
    QAction* mFollow = nullptr;
    QToolButton* btnFollow = nullptr;
    QTimer* tmrTakeIn = nullptr;
    QTimer* tmrFollowNote = nullptr;
    bool FFollowAtBottom = true;      // the list was at its bottom before the last take-in
    std::int32_t FFollowTopRecord = -1; // and showed this record first
    QStringList FFollowNotes;         // the last notes, newest first
};
