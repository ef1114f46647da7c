// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include "AboutDialog.h"
#include "AppSettings.h"
#include "FilterDialog.h"
#include "LogCellDelegate.h"
#include "LogListView.h"
#include "RecentFiles.h"
#include "StatsPanel.h"
#include "WindowFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>

// The pictures live in this static library: their resource must be pulled in by name, and
// the name must be declared outside any namespace.
static void InitPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

// The client area as designed; the window grows and shrinks around it.
constexpr int ClientWidth = 1134;
constexpr int ClientHeight = 602;
constexpr int ToolBarHeight = 41;
constexpr int SearchMessageHeight = 22;
constexpr int StatusBarHeight = 19;
// The tool bar's right end holds the progress bar of a walk and, right of it, the statistics
// button, so that the bar never covers the button; the search frame ends before the bar.
constexpr int GroupBoxLeft = 227;
// The follow button sits left of the statistics button, and the progress bar left of both, in
// the room the bar alone had: the window still fits a screen 1024 pixels wide.
constexpr int StatsButtonRightGap = 68;
constexpr int FollowButtonWidth = 52;
constexpr int FollowButtonRightGap = StatsButtonRightGap + 4 + FollowButtonWidth;
constexpr int ProgressBarWidth = 48;
constexpr int ProgressBarRightGap = FollowButtonRightGap + 4 + ProgressBarWidth;
constexpr int GroupBoxRightGap = ProgressBarRightGap + 15;
// The search box keeps its designed width where there is room, and gives some up below it,
// so that the window fits a screen 1024 pixels wide.
constexpr int KeywordLeft = 451;
constexpr int KeywordWidth = 202;
constexpr int KeywordNarrowest = 100;
constexpr int SearchButtonWidth = 25;

constexpr int StatusPanelWidths[TfrmMain::StatusPanelCount] = {200, 100, 120, 200, 180};

QIcon ButtonIcon(const QString& Name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/%1.png").arg(Name), QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":/pictures/%1-disabled.png").arg(Name), QSize(), QIcon::Disabled);
    return icon;
}

// A status other than 200 is drawn red; on a selected row a red that stays readable on the
// selection's colour (a light one on a dark selection, a dark one on a light one).
QColor FailedStatusColour(const QColor& Selection)
{
    if (!Selection.isValid())
        return QColor(255, 0, 0);
    return Selection.lightness() < 128 ? QColor(255, 190, 190) : QColor(150, 0, 0);
}

template <typename TWidget>
TWidget* Named(TWidget* Widget, const char* Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

} // namespace

TfrmMain::TfrmMain(TLogView& View, QWidget* Parent) : QMainWindow(Parent), FView(View)
{
    InitPictures();
    setObjectName(QStringLiteral("frmMain"));
    SetAbandonLoad({});
    CreateControls();
    FView.SetEvents(this);
}

TfrmMain::~TfrmMain()
{
    CloseFollowGate(); // the follow thread may outlive the window: it calls nothing here any more
    FView.SetEvents(nullptr);
    FView.CancelStatistics(); // it delivers to the panel, which goes with the window
    SaveSettings();
}

void TfrmMain::SetAbandonLoad(std::function<void()> Abandon)
{
    if (!Abandon) {
        Abandon = [this] {
            // The read cannot be stopped and holds the store: end here, with nothing run that
            // might wait for it or free what it writes into.
            SaveSettings();
            std::_Exit(0);
        };
    }
    FView.Session().Work().SetAbandonHook(std::move(Abandon));
}

// The list and the statistics panel keep their settings.
void TfrmMain::SaveSettings() const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"),
                       QStringLiteral("Pelorin"));
    lstLog->SaveSettings(settings);
    SaveStatsPanel(settings);
    settings.sync();
}

void TfrmMain::CreateControls()
{
    setWindowTitle(AppSettings::MainCaption());
    setFont(SongTiFont(12));
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/pelorin-32.png"));
    icon.addFile(QStringLiteral(":/pictures/pelorin-48.png"));
    setWindowIcon(icon);

    CreateMenus();
    FClient = Named(new QWidget(this), "ClientArea");
    setCentralWidget(FClient);
    FClient->setBackgroundRole(QPalette::Button);
    FClient->setAutoFillBackground(true);

    CreateToolBar(FClient);

    lstLog = Named(new TLogListView(FClient), "lstLog");
    FModel = new TLogListModel(FView, this);
    lstLog->SetLogModel(FModel);
    FDelegate = new TLogCellDelegate(
        [this](QPainter* Canvas, int Item, int SubItem, const QRect& Rect, const QStyleOptionViewItem& State) {
            lstLogDrawSubItem(Canvas, Item, SubItem, Rect, State);
        },
        this);
    lstLog->setItemDelegate(FDelegate);
    lstLog->SetRowFinder([this](int Column, const QString& Typed, int From) {
        if (Column < 1 || Busy())
            return -1;
        const QByteArray typed = Typed.toUtf8();
        return static_cast<int>(FView.FindRowStartingWith(
            Column - 1, std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())), From));
    });
    connect(lstLog->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                if (!Selected.isEmpty())
                    lstLogSelectItem(Selected.indexes().first().row(), true);
                else if (!Deselected.isEmpty())
                    lstLogSelectItem(Deselected.indexes().first().row(), false);
            });
    lblStart = Named(new QLabel(lstLog->viewport()), "lblStart");
    lblStart->setAlignment(Qt::AlignCenter);
    lblStart->setWordWrap(true);
    lblStart->setForegroundRole(QPalette::PlaceholderText);
    lblStart->setAttribute(Qt::WA_TransparentForMouseEvents);
    lstLog->viewport()->installEventFilter(this);
    lstLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        mnuPopPopup();
        mnuPop->exec(lstLog->viewport()->mapToGlobal(At));
    });
    setAcceptDrops(true);

    CreateLoadingPanel(FClient);
    CreateStatusBar();

    tmrLoading = Named(new QTimer(this), "tmrLoading");
    tmrLoading->setInterval(1000);
    connect(tmrLoading, &QTimer::timeout, this, &TfrmMain::tmrLoadingTimer);

    // The list comes first in the focus order and so has the focus when the window opens;
    // the covered filter button keeps its place in the order.
    setTabOrder(lstLog, btnOpen);
    setTabOrder(btnOpen, btnFilter);
    setTabOrder(btnFilter, btnAbout);
    setTabOrder(btnAbout, btnQuit);
    setTabOrder(btnQuit, chkHideImage);
    setTabOrder(chkHideImage, chkOnlySpider);
    setTabOrder(chkOnlySpider, chkHideSpider);
    setTabOrder(chkHideSpider, edtKeyword);
    lstLog->setFocus();

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"),
                       QStringLiteral("Pelorin"));
    lstLog->RestoreSettings(settings);
    CreateStatsPanel(settings);
    CreateFollowControls(settings);

    CreateSortControls();
    CreateExportControls();
    CreateSearchAids();
    CreateShortcuts();
    CreateLanguageMenu();
    RetranslateUi();
    // Every tool-bar control stays in sight: the search frame keeps room for a narrowed box and
    // the search button, and some rows stay below the bar.
    const int searchFrameWidth = KeywordLeft + KeywordNarrowest + 3 + SearchButtonWidth + 8;
    FClient->setMinimumSize(GroupBoxLeft + searchFrameWidth + GroupBoxRightGap, ToolBarHeight + 120);

    const int menuHeight = menuBar()->sizeHint().height();
    const int statusBarHeight = std::max(StatusBarHeight, StatusBar1->sizeHint().height());
    resize(ClientWidth, ClientHeight + menuHeight);
    FClient->resize(ClientWidth, ClientHeight - statusBarHeight);
    PlaceControls();
}

void TfrmMain::CreateMenus()
{
    QMenuBar* bar = Named(new QMenuBar(this), "mnuMain");
    setMenuBar(bar);

    QMenu* mFile = Named(bar->addMenu(QString()), "mFile");
    mFile->menuAction()->setObjectName(QStringLiteral("mFileAction"));
    QAction* open = Named(mFile->addAction(QString()), "mOpen");
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, &TfrmMain::btnOpenClick);
    QAction* openFolder = Named(mFile->addAction(QString()), "mOpenFolder");
    connect(openFolder, &QAction::triggered, this, &TfrmMain::mOpenFolderClick);
    QMenu* recent = Named(mFile->addMenu(QString()), "mRecent");
    FRecentFiles = new TRecentFiles(recent, this);
    connect(FRecentFiles, &TRecentFiles::OpenRequested, this, [this](const QStringList& Paths) { OpenFiles(Paths); });
    QAction* closeLog = Named(mFile->addAction(QString()), "mClose");
    closeLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeLog, &QAction::triggered, this, &TfrmMain::mCloseClick);
    Named(mFile->addSeparator(), "mQuitSeparator");
    QAction* quit = Named(mFile->addAction(QString()), "mQuit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &TfrmMain::btnQuitClick);

    // The options menu exists but is never shown: its filter item is reached only through
    // the covered filter button of the tool bar.
    QMenu* mOption = Named(bar->addMenu(QString()), "mOption");
    mOption->menuAction()->setVisible(false);
    QAction* filter = Named(mOption->addAction(QString()), "mFilter");
    connect(filter, &QAction::triggered, this, &TfrmMain::btnFilterClick);

    QMenu* mHelp = Named(bar->addMenu(QString()), "mHelp");
    QAction* about = Named(mHelp->addAction(QString()), "mAbout");
    connect(about, &QAction::triggered, this, &TfrmMain::btnAboutClick);

    mnuPop = Named(new QMenu(this), "mnuPop");
    mnuPop->setSeparatorsCollapsible(false);
    mCopy = Named(mnuPop->addAction(QString()), "mCopy");
    Named(mnuPop->addSeparator(), "mFilterSeparator");
    mFilter_Uri = Named(mnuPop->addAction(QString()), "mFilter_Uri");
    mFilter_IP = Named(mnuPop->addAction(QString()), "mFilter_IP");
    mFilter_UserAgent = Named(mnuPop->addAction(QString()), "mFilter_UserAgent");
    mFilter_status = Named(mnuPop->addAction(QString()), "mFilter_status");
    connect(mCopy, &QAction::triggered, this, &TfrmMain::mCopyClick);
    connect(mFilter_Uri, &QAction::triggered, this, &TfrmMain::mFilter_UriClick);
    connect(mFilter_IP, &QAction::triggered, this, &TfrmMain::mFilter_IPClick);
    connect(mFilter_UserAgent, &QAction::triggered, this, &TfrmMain::mFilter_UserAgentClick);
    connect(mFilter_status, &QAction::triggered, this, &TfrmMain::mFilter_statusClick);
    mFilter_File = Named(mnuPop->addAction(QString()), "mFilter_File");
    connect(mFilter_File, &QAction::triggered, this, &TfrmMain::mFilter_FileClick);
    Named(mnuPop->addSeparator(), "mExcludeSeparator");
    const std::pair<QAction**, int> excludes[] = {{&mExclude_Uri, colUriStem},
                                                  {&mExclude_IP, colClientIP},
                                                  {&mExclude_UserAgent, colUserAgent},
                                                  {&mExclude_status, colStatus}};
    const char* const excludeNames[] = {"mExclude_Uri", "mExclude_IP", "mExclude_UserAgent", "mExclude_status"};
    for (std::size_t i = 0; i < std::size(excludes); ++i) {
        *excludes[i].first = Named(mnuPop->addAction(QString()), excludeNames[i]);
        connect(*excludes[i].first, &QAction::triggered, this, [this, column = excludes[i].second] { ExcludeColumn(column); });
    }
}

// Keys of a desktop viewer beside the menu's: Ctrl+F to the search box, F5 searches again,
// Ctrl+C in the list copies the selected record.
void TfrmMain::CreateShortcuts()
{
    QAction* find = Named(new QAction(this), "actFind");
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        edtKeyword->setFocus(Qt::ShortcutFocusReason);
        edtKeyword->selectAll();
    });
    QAction* again = Named(new QAction(this), "actSearchAgain");
    again->setShortcut(QKeySequence(Qt::Key_F5));
    connect(again, &QAction::triggered, this, &TfrmMain::btnSearchClick);
    addActions({find, again});
    connect(lstLog, &TLogListView::CopyRequested, this, &TfrmMain::mCopyClick);
}

void TfrmMain::CreateToolBar(QWidget* Client)
{
    pnlToolBar = Named(new QFrame(Client), "pnlToolBar");
    pnlToolBar->setFrameStyle(QFrame::Panel | QFrame::Raised);

    const auto button = [this](const char* Name, const QString& Caption, const QString& Picture, QRect Place) {
        auto* b = Named(new QPushButton(Caption, pnlToolBar), Name);
        b->setIcon(ButtonIcon(Picture));
        b->setIconSize(QSize(16, 16));
        b->setGeometry(Place);
        return b;
    };
    btnOpen = button("btnOpen", QString(), QStringLiteral("open"), QRect(8, 8, 60, 25));
    btnFilter = button("btnFilter", QString(), QStringLiteral("filter"), QRect(80, 8, 57, 25));
    btnAbout = button("btnAbout", QString(), QStringLiteral("about"), QRect(80, 8, 60, 25));
    btnQuit = button("btnQuit", QString(), QStringLiteral("quit"), QRect(152, 8, 60, 25));
    btnAbout->raise(); // covers the filter button completely
    connect(btnOpen, &QPushButton::clicked, this, &TfrmMain::btnOpenClick);
    connect(btnFilter, &QPushButton::clicked, this, &TfrmMain::btnFilterClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfrmMain::btnAboutClick);
    connect(btnQuit, &QPushButton::clicked, this, &TfrmMain::btnQuitClick);

    grpSearch = Named(new QGroupBox(pnlToolBar), "grpSearch");
    chkHideImage = Named(new QCheckBox(grpSearch), "chkHideImage");
    chkHideImage->setGeometry(9, 12, 144, 17);
    chkHideImage->setChecked(true);
    chkOnlySpider = Named(new QCheckBox(grpSearch), "chkOnlySpider");
    chkOnlySpider->setGeometry(161, 12, 112, 17);
    chkHideSpider = Named(new QCheckBox(grpSearch), "chkHideSpider");
    chkHideSpider->setGeometry(279, 11, 114, 17);
    lblSearch = Named(new QLabel(grpSearch), "lblSearch");
    lblSearch->setGeometry(400, 13, 48, 12);
    edtKeyword = Named(new QLineEdit(grpSearch), "edtKeyword");
    edtKeyword->setGeometry(KeywordLeft, 9, KeywordWidth, 18);
    btnSearch = Named(new QToolButton(grpSearch), "btnSearch");
    btnSearch->setGeometry(KeywordLeft + KeywordWidth + 3, 8, SearchButtonWidth, 22);
    btnSearch->setIcon(QIcon(QStringLiteral(":/pictures/search.png")));
    btnSearch->setIconSize(QSize(20, 21));
    btnSearch->setAutoRaise(true);
    btnSearch->setFocusPolicy(Qt::NoFocus);
    connect(btnSearch, &QToolButton::clicked, this, &TfrmMain::btnSearchClick);
    edtKeyword->installEventFilter(this);
    for (QCheckBox* box : {chkHideImage, chkOnlySpider, chkHideSpider})
        connect(box, &QCheckBox::clicked, this, [this, box] { ChangeCheckableFilter(box); });

    ProgressBar1 = Named(new QProgressBar(pnlToolBar), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

void TfrmMain::CreateLoadingPanel(QWidget* Client)
{
    pnlLoading = Named(new QFrame(Client), "pnlLoading");
    pnlLoading->setGeometry(16, 72, 104, 104);
    pnlLoading->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlLoading->setLineWidth(2);
    pnlLoading->setBackgroundRole(QPalette::Window);
    pnlLoading->setAutoFillBackground(true);

    auto* picture = Named(new QLabel(pnlLoading), "imgLoading");
    picture->setGeometry(2, 2, 100, 100);
    picture->setAlignment(Qt::AlignCenter);
    FLoadingMovie = new QMovie(QStringLiteral(":/pictures/loading.gif"), QByteArray(), this);
    picture->setMovie(FLoadingMovie);
    FLoadingMovie->start(); // runs from the start; it is seen only while the panel is

    auto* caption = Named(new QFrame(pnlLoading), "pnlLoadingCaption");
    caption->setGeometry(32, 32, 41, 38);
    caption->setFrameStyle(QFrame::NoFrame);
    caption->setBackgroundRole(QPalette::Window);
    caption->setAutoFillBackground(true);
    auto* label = Named(new QLabel(caption), "lblLoading");
    label->setGeometry(9, 8, 26, 24);
    label->setFont(SongTiFont(12, true));
    QPalette red = label->palette();
    red.setColor(label->foregroundRole(), QColor(255, 0, 0));
    label->setPalette(red);
    pnlLoading->hide();
    pnlLoading->raise();
}

// The window's own status bar: it stays at the bottom, below a docked statistics panel.
void TfrmMain::CreateStatusBar()
{
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setCursor(Qt::PointingHandCursor);
    StatusBar1->installEventFilter(this);
    const std::function<QString()> initialTexts[StatusPanelCount] = {
        [] { return tr("文件名："); }, [] { return tr("总条数："); }, [] { return tr("显示条数："); },
        [] { return AppSettings::StatusBarBrand(); }, [] { return AppSettings::HomePageUrl(); }};
    for (int panel = 0; panel < StatusPanelCount; ++panel) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFixedWidth(StatusPanelWidths[panel]);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->installEventFilter(this);
        StatusBar1->addWidget(label);
        FStatusPanels[panel] = label;
        FStatusWords[panel] = initialTexts[panel];
    }
}

void TfrmMain::PlaceControls()
{
    const int width = FClient->width();
    const int height = FClient->height();
    pnlToolBar->setGeometry(0, 0, width, ToolBarHeight);
    const int frameWidth = std::max(0, width - GroupBoxLeft - GroupBoxRightGap);
    grpSearch->setGeometry(GroupBoxLeft, 1, frameWidth, 34);
    const int keywordWidth =
        std::clamp(frameWidth - KeywordLeft - 3 - SearchButtonWidth - 8, KeywordNarrowest, KeywordWidth);
    edtKeyword->setGeometry(KeywordLeft, 9, keywordWidth, 18);
    btnSearch->setGeometry(KeywordLeft + keywordWidth + 3, 8, SearchButtonWidth, 22);
    ProgressBar1->setGeometry(width - ProgressBarRightGap, 12, ProgressBarWidth, 17);
    if (btnStats != nullptr)
        btnStats->setGeometry(width - StatsButtonRightGap, 8, 60, 25);
    if (btnFollow != nullptr)
        btnFollow->setGeometry(width - FollowButtonRightGap, 8, FollowButtonWidth, 25);
    // The search's message, when there is one, sits between the tool bar and the list.
    const int messageHeight = lblSearchMessage != nullptr && !lblSearchMessage->isHidden() ? SearchMessageHeight : 0;
    if (messageHeight > 0)
        lblSearchMessage->setGeometry(0, ToolBarHeight, width, messageHeight);
    const int listTop = ToolBarHeight + messageHeight;
    lstLog->setGeometry(0, listTop, width, std::max(0, height - listTop));
}

void TfrmMain::resizeEvent(QResizeEvent* Event)
{
    QMainWindow::resizeEvent(Event);
    if (FClient != nullptr)
        PlaceControls();
}

void TfrmMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    // In the middle of the desktop the first time.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FClient && Event->type() == QEvent::Resize)
        PlaceControls();
    if (Watched == lstLog->viewport() && Event->type() == QEvent::Resize)
        lblStart->setGeometry(lstLog->viewport()->rect().adjusted(40, 20, -40, -20));
    if (Watched == edtKeyword && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            edtKeywordKeyPress(QChar(13));
        return false; // the box still gets the key
    }
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        const bool onStatusBar = Watched == StatusBar1 || (Watched->parent() == StatusBar1);
        if (onStatusBar) {
            StatusBar1Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::FormShow() { lstLog->setColumnWidth(0, 0); }

void TfrmMain::tmrLoadingTimer()
{
    int position = ProgressBar1->value() + 5;
    if (position >= 100)
        position = 0;
    SetProgress(position);
    QCoreApplication::processEvents();
}

QString TfrmMain::lstLogVMGetItemInfo(int Item, int Column) const
{
    const std::string text = Column == TLogListModel::FileColumn ? FView.FileText(Item) : FView.FieldText(Item, Column - 1);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void TfrmMain::lstLogDrawSubItem(QPainter* Canvas, int Item, int SubItem, const QRect& Rect,
                                 const QStyleOptionViewItem& State) const
{
    QRect place = Rect;
    QString text;
    const bool selected = (State.state & QStyle::State_Selected) != 0;
    QColor colour = State.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (SubItem >= 0 && SubItem < FieldCount) {
        text = lstLogVMGetItemInfo(Item, SubItem + 1);
        const std::string_view bytes = FView.FieldBytes(Item, SubItem);
        if (SubItem == colStatus && !bytes.empty() && bytes != "200")
            colour = FailedStatusColour(selected ? State.palette.color(QPalette::Highlight) : QColor());
    } else if (SubItem == TLogListModel::FileColumn - 1) {
        text = lstLogVMGetItemInfo(Item, TLogListModel::FileColumn);
        place.adjust(4, 0, -4, 0);
    }
    if (SubItem >= 0)
        place.adjust(4, 0, -4, 0);
    if (text.isEmpty())
        return;
    const QString shown = State.fontMetrics.elidedText(text, Qt::ElideRight, place.width());
    Canvas->save();
    Canvas->setPen(colour);
    Canvas->setFont(State.font);
    Canvas->drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    Canvas->restore();
}

void TfrmMain::lstLogSelectItem(int Item, bool Selected) { FView.SetCurrentRow(Selected ? Item : -1); }

QString TfrmMain::StatusPanelText(int Panel) const { return FStatusTexts[Panel]; }

void TfrmMain::SetStatusPanelText(int Panel, const QString& Text)
{
    FStatusWords[Panel] = nullptr;
    ShowStatusPanelText(Panel, Text);
}

void TfrmMain::SetStatusPanelWords(int Panel, std::function<QString()> Words)
{
    FStatusWords[Panel] = std::move(Words);
    ShowStatusPanelText(Panel, FStatusWords[Panel]());
}

// A text too long for its panel loses its middle, at a character boundary, to "…". It must fit
// what the label leaves inside its frame: a framed label indents its text by half an "x".
void TfrmMain::ShowStatusPanelText(int Panel, const QString& Text)
{
    FStatusTexts[Panel] = Text;
    QLabel* label = FStatusPanels[Panel];
    const QFontMetrics metrics = label->fontMetrics();
    const int indent = label->indent() >= 0 ? label->indent()
                       : label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                                                  : 0;
    const int room = label->contentsRect().width() - 2 * label->margin() - indent;
    label->setText(metrics.elidedText(Text, Qt::ElideMiddle, std::max(0, room)));
}

void TfrmMain::ShowFileName(const QString& FileName)
{
    SetStatusPanelWords(0, [FileName] { return tr("文件名: ") + FileName; });
    ShowTitle([FileName] { return FileName; });
}

void TfrmMain::ShowFileCount(qsizetype Count)
{
    const int count = static_cast<int>(Count);
    SetStatusPanelWords(0, [count] { return tr("文件名: %n 个文件", nullptr, count); });
    ShowTitle([count] { return tr("%n 个文件", nullptr, count); });
}

void TfrmMain::ShowTitle(std::function<QString()> Words)
{
    FTitleWords = std::move(Words);
    const QString name = FTitleWords();
    setWindowTitle(name.isEmpty() ? AppSettings::MainCaption() : name + QStringLiteral(" - ") + AppSettings::MainCaption());
}

void TfrmMain::btnAboutClick()
{
    const std::unique_ptr<TfrmAbout> dialog = std::make_unique<TfrmAbout>(this);
    dialog->exec();
}

void TfrmMain::btnFilterClick()
{
    const std::unique_ptr<TfrmFilter> dialog = std::make_unique<TfrmFilter>(this);
    dialog->exec();
}

void TfrmMain::btnQuitClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* Event)
{
    // Closing stops whatever runs: the statistics are joined at once, a load or a walk is
    // asked to stop and the command that waits for it ends without going on.
    FClosing = true;
    FView.Abandon();
    SaveSettings();
    QMainWindow::closeEvent(Event);
}

void TfrmMain::StatusBar1Click() { QDesktopServices::openUrl(QUrl(AppSettings::HomePageUrl())); }
