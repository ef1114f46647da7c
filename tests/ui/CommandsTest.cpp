// SPDX-License-Identifier: MIT
// The window's commands end to end: open, close, search, the quick filters, and what
// happens to commands that arrive while a load or a filter walk runs.
#include "LogListView.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

#include <atomic>
#include <future>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Header =
    "#Software: Microsoft Internet Information Services 10.0\n"
    "#Fields: date time cs-method cs-uri-stem c-ip sc-status cs(User-Agent) cs(Referer)\n";

const std::string Records = Header +
    "2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla/5.0 -\n"
    "2026-03-01 10:00:01 GET /logo.png 10.0.0.1 200 Mozilla/5.0 http://a.cn/index.html\n"
    "2026-03-01 10:00:02 GET /robots.txt 66.249.71.1 404 Googlebot/2.1 -\n"
    "2026-03-02 11:00:00 POST /login.aspx 10.0.0.22 500 Opera -\n"
    "2026-03-02 11:00:01 HEAD /新闻/国际.html 10.0.0.1 200 Mozilla/5.0 -\n"
    "2026-03-02 11:00:02 GET /新闻/图片.html 10.0.0.1 200 - -\n";

// A log of Count records, none of them a resource: enough for a walk with progress reports.
std::string ManyRecords(int Count)
{
    std::string text = Header;
    for (int i = 0; i < Count; ++i)
        text += "2026-03-01 10:00:00 GET /p" + std::to_string(i) + ".html 10.0.0.1 200 Mozilla -\n";
    return text;
}

} // namespace

class CommandsTest : public TWindowTest {
    Q_OBJECT

private:
    bool FAbandoned = false;

    // The text of the message box that Action shows, which every command titles with the
    // application's title.
    QString MessageOf(const std::function<void()>& Action)
    {
        QString title;
        const QString text = ::MessageOf(Action, &title);
        if (!text.isEmpty())
            [&] { QCOMPARE(title, QStringLiteral("Varnesk Pelorin")); }();
        return text;
    }

    TBackgroundWork& Work() { return Window().View().Session().Work(); }

private slots:
    void init()
    {
        QVERIFY(StartWindow());
        FAbandoned = false;
        Window().SetAbandonLoad([this] { FAbandoned = true; }); // never end the test program
    }
    void cleanup() { EndWindow(); }

    void OpenShowsTheRecordsAndCounts()
    {
        Open(FileWith(Records, "ex080808.log"));
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: ex080808.log"));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 6"));
        QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: 5")); // the .png is hidden
        QCOMPARE(Column(4), (QStringList{QStringLiteral("/index.html"), QStringLiteral("/robots.txt"),
                                         QStringLiteral("/login.aspx"), QStringLiteral("/新闻/国际.html"),
                                         QStringLiteral("/新闻/图片.html")}));
        QVERIFY(!Child<QWidget>(Window(), "pnlLoading")->isVisible());
        QVERIFY(!Child<QProgressBar>(Window(), "ProgressBar1")->isVisible());
        QVERIFY(!Child<QTimer>(Window(), "tmrLoading")->isActive());
        auto* list = Child<TLogListView>(Window(), "lstLog");
        QCOMPARE(list->columnWidth(9), 0);  // cookie: not declared
        QCOMPARE(list->columnWidth(4), 200);
    }

    void CancelChangesNothing()
    {
        Open(FileWith(Records));
        Window().SetFileChooser([]() -> std::optional<QString> { return std::nullopt; });
        Window().btnOpenClick();
        QCOMPARE(Rows().rowCount(), 5);
        QCOMPARE(Window().Store().Count(), 6);
    }

    // After any open the list holds exactly the new log's rows, and a grab of it shows none
    // of the old ones; the message of a failed load comes after.
    void EveryOpenReplacesTheRows()
    {
        const struct {
            const char* Name;
            std::string Log;
            int Rows;
            const char* Message;
        } cases[] = {
            {"directives only", Header + "#Date: 2026-03-02 00:00:00\n", 0, ""},
            {"fields without names", "#Fields:   \n", 0, "无法解析日志标题: #Fields:   "},
            {"fails part-way", Header + "2026-03-01 10:00:00 GET /a.html 10.0.0.1 200 M -\n#Fields:   \n", 1,
             "无法解析日志标题: #Fields:   "},
        };
        for (const auto& c : cases) {
            Open(FileWith(Records));
            QCOMPARE(Rows().rowCount(), 5);
            const QString file = FileWith(c.Log);
            QCOMPARE(MessageOf([&] { Open(file); }), QString::fromUtf8(c.Message));
            QVERIFY2(Rows().rowCount() == c.Rows, c.Name);
            QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: %1").arg(c.Rows));
            QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: %1").arg(c.Rows));
            QVERIFY(!Child<QWidget>(Window(), "pnlLoading")->isVisible());
            if (c.Rows == 0) {
                auto* list = Child<TLogListView>(Window(), "lstLog");
                const QImage shown = list->viewport()->grab().toImage();
                QVERIFY2(shown.pixelColor(2, shown.height() - 2) == shown.pixelColor(2, 2), c.Name); // no row, no grid
            }
        }
    }

    // A load whose thread cannot start is read on the window's own thread, and the window
    // stays usable.
    void AFailedThreadStartLoadsOnTheWindowThread()
    {
        Open(FileWith(Records));
        int starts = 0;
        Work().SetThreadStart([&](std::function<void()> Work) {
            if (starts++ == 0)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(Work));
        });
        const QString message = MessageOf([&] { Open(FileWith(Records, "second.log")); });
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(!Window().Busy());
        QVERIFY(!Child<QWidget>(Window(), "pnlLoading")->isVisible());
        QVERIFY(!Child<QTimer>(Window(), "tmrLoading")->isActive());
        QCOMPARE(Rows().rowCount(), 5);
        QCOMPARE(Window().windowTitle(), QStringLiteral("second.log - Pelorin Varnesk"));
        Open(FileWith(Records, "third.log"));
        QCOMPARE(starts, 4); // a load and its walk each ask for a thread
        QCOMPARE(Rows().rowCount(), 5);
        QCOMPARE(Rows().index(0, 4).data().toString(), QStringLiteral("/index.html"));
    }

    // A file that cannot be read is said so, with the cause in Chinese; a folder opens the
    // logs in it, and one without any is said so.
    void AnUnreadableFileIsSaidSo()
    {
        const QString vanished = FileWith(Records);
        QFile::remove(vanished);
        QString message = MessageOf([&] { Open(vanished); });
        QCOMPARE(message, QStringLiteral("无法读取日志文件: %1\n%2").arg(vanished, QStringLiteral("文件不存在")));
        QCOMPARE(Rows().rowCount(), 0);
        const QString emptyFolder = QFileInfo(vanished).absolutePath();
        message = MessageOf([&] { Open(emptyFolder); });
        QCOMPARE(message, QStringLiteral("没有找到日志文件: %1").arg(emptyFolder));
    }

    void CloseThenACheckBoxBringsTheRecordsBack()
    {
        Open(FileWith(Records));
        Window().mCloseClick();
        QCOMPARE(Rows().rowCount(), 0);
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: "));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: "));
        QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: "));
        QTest::mouseClick(Child<QCheckBox>(Window(), "chkHideImage"), Qt::LeftButton, {}, QPoint(6, 8));
        QCOMPARE(Rows().rowCount(), 6);
        QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: 6"));
    }

    void CrawlerBoxesExcludeEachOtherWithOneRun()
    {
        Open(FileWith(Records));
        auto* only = Child<QCheckBox>(Window(), "chkOnlySpider");
        auto* hide = Child<QCheckBox>(Window(), "chkHideSpider");
        QSignalSpy resets(&Rows(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(6, 8));
        QCOMPARE(resets.count(), 2); // one run sets the row count twice
        QCOMPARE(Rows().rowCount(), 4);
        resets.clear();
        QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(only->isChecked());
        QVERIFY(!hide->isChecked());
        QCOMPARE(resets.count(), 2);
        QCOMPARE(Column(4), QStringList{QStringLiteral("/robots.txt")});
        QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, 8)); // unticking leaves the other alone
        QVERIFY(!hide->isChecked());
    }

    void EnterInTheSearchBoxEqualsTheSearchButton()
    {
        Open(FileWith(Records));
        auto* box = Child<QLineEdit>(Window(), "edtKeyword");
        box->setText(QStringLiteral("404"));
        QTest::keyClick(box, Qt::Key_Return);
        const QStringList byEnter = Column(4);
        box->setText(QStringLiteral("404"));
        QTest::mouseClick(Child<QToolButton>(Window(), "btnSearch"), Qt::LeftButton);
        QCOMPARE(Column(4), byEnter);
        QCOMPARE(byEnter, QStringList{QStringLiteral("/robots.txt")});
        QCOMPARE(box->text(), QStringLiteral("404"));
    }

    void EachSearchKind()
    {
        Open(FileWith(Records));
        Child<QCheckBox>(Window(), "chkHideImage")->setChecked(false);
        const struct {
            const char* Text;
            QStringList Uris;
        } cases[] = {
            {"500", {QStringLiteral("/login.aspx")}},
            {"2026-03-01", {QStringLiteral("/index.html"), QStringLiteral("/logo.png"), QStringLiteral("/robots.txt")}},
            {"10:00:01", {QStringLiteral("/logo.png")}},
            {"post", {QStringLiteral("/login.aspx")}},
            {"10.0.0.22", {QStringLiteral("/login.aspx")}},
            {"INDEX.HTML", {QStringLiteral("/index.html"), QStringLiteral("/logo.png")}},
        };
        for (const auto& c : cases) {
            Search(QString::fromUtf8(c.Text));
            QCOMPARE(Column(4), c.Uris);
        }
    }

    void ChineseTypedIntoTheBoxFindsItsRecordsInBothEncodings()
    {
        // 国际 in UTF-8, and the same log in GB18030 (B9FA BCCA; 图片 is CDBC C6AC).
        const std::string gb = Header + "2026-03-02 11:00:01 HEAD /\xB9\xFA\xBC\xCA.html 10.0.0.1 200 M -\n"
                                        "2026-03-02 11:00:02 GET /\xCD\xBC\xC6\xAC.html 10.0.0.1 200 M -\n";
        const std::pair<std::string, QString> logs[] = {{Records, QStringLiteral("/新闻/国际.html")},
                                                        {gb, QStringLiteral("/国际.html")}};
        for (const auto& [log, found] : logs) {
            Open(FileWith(log));
            auto* box = Child<QLineEdit>(Window(), "edtKeyword");
            box->clear();
            box->setFocus();
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("国"));
            QApplication::sendEvent(box, &typed);
            QCOMPARE(box->text(), QStringLiteral("国"));
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(Column(4), QStringList{found}); // and not 图片, whose bytes fold to the same
        }
    }

    void AGb18030CellShowsACutCharacterAtItsEndAsReplacement()
    {
        Open(QStringLiteral(PELORIN_TEST_DATA "/gb18030/cut-character.log"));
        QCOMPARE(Column(5), (QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("x=\uFFFD0\uFFFD")}));
        QCOMPARE(Column(4), (QStringList{QStringLiteral("/国际.html"), QStringLiteral("/\uFE10.html")}));
    }

    // The box is encoded with the table the cells are decoded with: what is shown can be found,
    // and what the log's encoding cannot hold is refused with a message, not searched as something else.
    void TypedTextIsEncodedWithTheTableCellsAreShownWith()
    {
        Open(QStringLiteral(PELORIN_TEST_DATA "/gb18030/cut-character.log"));
        Search(QStringLiteral("\uFE10")); // A6 D9 in this log
        QCOMPARE(Column(4), QStringList{QStringLiteral("/\uFE10.html")});
        const QString message = MessageOf([&] { Search(QStringLiteral("\uE78D")); });
        QVERIFY2(message.contains(QStringLiteral("无法表示")), qPrintable(message));
        QCOMPARE(Rows().rowCount(), 0);
        QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: 0"));
    }

    void DroppingAFileOpensIt()
    {
        QVERIFY(DropUrls(Window(), {QUrl::fromLocalFile(FileWith(Records, "dropped.log"))}));
        QTRY_COMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: dropped.log"));
        QTRY_COMPARE(Rows().rowCount(), 5);
    }

    // Commands that arrive during a walk: an open is ignored, a filter runs once after it.
    void CommandsDuringAWalkAreNotRunNested()
    {
        Open(FileWith(ManyRecords(200)));
        bool chooserAsked = false;
        Window().SetFileChooser([&]() -> std::optional<QString> {
            chooserAsked = true;
            return std::nullopt;
        });
        // The walk runs on the session's worker and waits for the commands below, which the
        // window's events bring in meanwhile.
        std::promise<void> commandsGiven;
        std::shared_future<void> given = commandsGiven.get_future().share();
        Work().SetThreadStart([given](std::function<void()> Walk) {
            return std::thread([given, Walk = std::move(Walk)] {
                given.wait();
                Walk();
            });
        });
        QSignalSpy resets(&Rows(), &QAbstractItemModel::modelReset);
        bool ranInsideTheWalk = false;
        QTimer::singleShot(0, this, [&] {
            ranInsideTheWalk = Window().Busy();
            Window().btnOpenClick();
            Child<QLineEdit>(Window(), "edtKeyword")->setText(QStringLiteral("/p7.html"));
            Window().btnSearchClick();
            Window().btnSearchClick();
            commandsGiven.set_value();
        });
        Window().btnSearchClick();
        QVERIFY(ranInsideTheWalk);
        QVERIFY(!chooserAsked);
        QCOMPARE(resets.count(), 4); // the running walk, then the one deferred search
        QCOMPARE(Column(4), QStringList{QStringLiteral("/p7.html")});
        QCOMPARE(Window().Store().Count(), 200);
    }

    // Runs Action inside the load of Path once the load is under way.
    void DuringLoad(const QString& Path, const std::function<void()>& Action)
    {
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!Window().Busy())
                return;
            poll.stop();
            Action();
        });
        poll.start(1);
        Window().OpenFile(Path);
    }

    // Closing the window during a read that waits on a FIFO ends the load at once.
    void ClosingDuringABlockedFifoReadEndsTheLoad()
    {
        TTempFile folder("");
        const std::string fifo = (folder.Folder() / "live.log").string();
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // Held open for writing and never written to, the pipe keeps the reader waiting.
        const int writer = ::open(fifo.c_str(), O_RDWR);
        QVERIFY(writer >= 0);
        bool sawLoading = false;
        DuringLoad(QString::fromStdString(fifo), [&] {
            sawLoading = Child<QWidget>(Window(), "pnlLoading")->isVisible() && Child<QTimer>(Window(), "tmrLoading")->isActive();
            Window().close();
        });
        ::close(writer);
        QVERIFY(sawLoading);
        QVERIFY(!FAbandoned); // the stop reached the read: nothing left behind
        QVERIFY(!Window().Busy());
        QCOMPARE(Window().Store().Count(), 0);
        QCOMPARE(Rows().rowCount(), 0);
    }

    // A read that no stop reaches does not keep the window: it stops waiting and lets go.
    void ClosingDuringAReadNoStopReachesLetsGo()
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> finished = false;
        Work().SetThreadStart([&](std::function<void()> Work) {
            return std::thread([&, released, Work = std::move(Work)] {
                released.wait();
                Work();
                finished = true;
            });
        });
        DuringLoad(FileWith(Records), [&] { Window().close(); });
        QVERIFY(FAbandoned);
        QVERIFY(!Window().Busy());
        release.set_value();
        QTRY_VERIFY(finished.load());
    }

    // "关闭" during a load stops it rather than waiting for it to finish.
    void CloseDuringALoadStopsIt()
    {
        Open(FileWith(Records));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Work().SetThreadStart([released](std::function<void()> Work) {
            return std::thread([released, Work = std::move(Work)] {
                released.wait();
                Work();
            });
        });
        DuringLoad(FileWith(Records, "second.log"), [&] {
            Window().mCloseClick();
            release.set_value();
        });
        QCOMPARE(Window().Store().Count(), 0); // the load was stopped, not read to its end
        QCOMPARE(Rows().rowCount(), 0);
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: "));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: "));
        QVERIFY(!Window().Busy());
    }

    void HomeEndAndTheFirstDownSelectRows()
    {
        Open(FileWith(Records));
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        auto* list = Child<TLogListView>(Window(), "lstLog");
        list->setFocus();
        const auto selectedRow = [&] {
            const QModelIndexList rows = list->selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.first().row() : -1;
        };
        const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Down, 0}, {Qt::Key_End, 4}, {Qt::Key_Up, 3}, {Qt::Key_Home, 0}};
        for (const auto& [key, row] : steps) {
            QTest::keyClick(list, key);
            QCOMPARE(selectedRow(), row);
        }
        QCOMPARE(Window().View().CurrentRecord(), 0);
    }

    void ShortcutsRunTheirCommands()
    {
        const QString file = FileWith(Records, "keys.log");
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        auto* list = Child<TLogListView>(Window(), "lstLog");
        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        Window().SetFileChooser([file]() -> std::optional<QString> { return file; });

        QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Rows().rowCount(), 5);
        list->setFocus();
        list->selectRow(1);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("2026-03-01 10:00:02 GET /robots.txt")));
        QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), keyword);
        keyword->setText(QStringLiteral("404"));
        list->setFocus();
        QTest::keyClick(&Window(), Qt::Key_F5);
        QCOMPARE(Rows().rowCount(), 1);
        QTest::keyClick(&Window(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(Rows().rowCount(), 0);
        QCOMPARE(Window().windowTitle(), QStringLiteral("Pelorin Varnesk"));
        QTest::keyClick(&Window(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!Window().isVisible());
    }

    void TheTitleNamesTheOpenLog()
    {
        Open(FileWith(Records, "sample.log"));
        QCOMPARE(Window().windowTitle(), QStringLiteral("sample.log - Pelorin Varnesk"));
        const QString gone = FileWith(Records, "gone.log");
        QFile::remove(gone);
        MessageOf([&] { Open(gone); });
        QCOMPARE(Window().windowTitle(), QStringLiteral("Pelorin Varnesk"));
    }

    // A column one log lacks comes back, at its width, for the next log that declares it.
    void ADeclaredColumnIsShownAgain()
    {
        auto* list = Child<TLogListView>(Window(), "lstLog");
        list->setColumnWidth(4, 150); // the user's own width for the uri
        Open(FileWith("#Fields: cs-method cs-uri-stem c-ip sc-status\nGET /a.html 10.0.0.1 200\n"));
        QCOMPARE(list->columnWidth(1), 0);
        Open(FileWith(Records));
        QCOMPARE(list->columnWidth(1), 80);
        QCOMPARE(list->columnWidth(2), 60);
        QCOMPARE(list->columnWidth(4), 150);
        QCOMPARE(list->columnWidth(9), 0); // cookie: still undeclared
    }

    void SmallWindowsKeepTheToolBarAndLongNamesLoseTheirMiddle()
    {
        Window().resize(700, 300);
        auto* frame = Child<QGroupBox>(Window(), "grpSearch");
        auto* search = Child<QToolButton>(Window(), "btnSearch");
        QTRY_VERIFY(search->geometry().right() < frame->width());
        QVERIFY(frame->mapTo(&Window(), frame->rect().bottomRight()).x() < Window().width());

        const QString name = QStringLiteral("访问日志𠀀𠀁𠀂").repeated(8) + QStringLiteral(".log");
        Open(FileWith(Records, name.toStdString()));
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: ") + name);
        const QString shown = Child<QLabel>(Window(), "StatusPanel0")->text();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.endsWith(QStringLiteral(".log")));
        for (qsizetype i = 0; i < shown.size(); ++i) // no half of a character
            QVERIFY(!shown[i].isHighSurrogate() || (i + 1 < shown.size() && shown[i + 1].isLowSurrogate()));
        QVERIFY(!shown.back().isHighSurrogate() && !shown.front().isLowSurrogate());
        // and it fits inside the frame, where a framed label indents its text by half an "x"
        auto* panel = Child<QLabel>(Window(), "StatusPanel0");
        const int indent = panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        QVERIFY(panel->fontMetrics().horizontalAdvance(shown) + indent <= panel->contentsRect().width());
    }

    // The pointer says the window works while a load runs, and only then.
    void ABusyPointerShowsWhileALoadRuns()
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Work().SetThreadStart([released](std::function<void()> Load) {
            return std::thread([released, Load = std::move(Load)] {
                released.wait();
                Load();
            });
        });
        QCursor* during = nullptr;
        Qt::CursorShape shape = Qt::ArrowCursor;
        DuringLoad(FileWith(Records), [&] {
            during = QApplication::overrideCursor();
            shape = during != nullptr ? during->shape() : Qt::ArrowCursor;
            release.set_value();
        });
        QVERIFY(during != nullptr);
        QCOMPARE(shape, Qt::BusyCursor);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // What was opened comes back from "最近打开", newest first, also in the next window; the
    // open dialog starts in the folder it was last left in.
    void TheRecentMenuReopensWhatWasOpened()
    {
        const QString first = FileWith(Records, "first.log");
        const QString second = FileWith(Records, "second.log");
        Open(first);
        Open(second);
        FWindow.reset(); // the files stay
        QVERIFY(StartWindow());
        auto* recent = Child<QMenu>(Window(), "mRecent");
        QStringList captions;
        for (QAction* item : recent->actions())
            if (!item->isSeparator())
                captions << item->text();
        QCOMPARE(captions.mid(0, 2), (QStringList{QStringLiteral("&1 ") + second, QStringLiteral("&2 ") + first}));
        recent->actions().at(1)->trigger();
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: first.log"));
        QCOMPARE(Rows().rowCount(), 5);
    }

    void ARefusedDropSaysWhy()
    {
        Open(FileWith(Records));
        QVERIFY(DropUrls(Window(), {QUrl::fromLocalFile(FileWith(Records, "a.log")),
                                    QUrl(QStringLiteral("https://example.com/b.log"))}));
        QCOMPARE(Child<QStatusBar>(Window(), "StatusBar1")->currentMessage(), QStringLiteral("只能打开本机上的文件"));
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: test.log"));
    }
};

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
