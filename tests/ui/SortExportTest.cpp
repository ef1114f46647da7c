// SPDX-License-Identifier: MIT
// Sorting the shown rows from the list's header, and exporting them from the File menu.
#include "LogListView.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>

#include <fstream>
#include <future>
#include <sstream>

namespace {

// These are columns of the list, not positions in a log's #Fields line: the export test's log
// names cs-uri-stem third and sc-status fourth, yet StatusColumn still sorts it by status.
constexpr int UriColumn = 4;
constexpr int StatusColumn = 7;

// A copy of the view's rows: the position is the row, the value is the index of the record in the
// log. An order such as {2, 0, 3, 1} means that row 0 shows the third record read.
std::vector<std::int32_t> Shown(const TfrmMain& Window)
{
    const TIntegerList& list = Window.View().Rows();
    return std::vector<std::int32_t>(list.Data(), list.Data() + list.Count());
}

// Read in binary, so that line ends and a byte order mark are compared byte for byte. A file that
// can't be opened gives an empty string, which then fails the comparison.
std::string ReadAll(const QString& Path)
{
    std::ifstream in(Path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class SortExportTest : public QObject {
    Q_OBJECT

private:
    TTestSettings FModules;
    QTemporaryDir FFolder;

    // Sends a real click, 20 pixels inside the section's left edge to keep off the resize handle
    // between two sections. The tests that use it show their window first, so that the header is
    // laid out. A second click on the same column reverses the order.
    static void ClickHeader(TfrmMain& Window, int Column)
    {
        QHeaderView* header = Child<TLogListView>(Window, "lstLog")->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(Column) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }


    // Unticks "hide images" (ticked at start), which runs a filter walk: every record shows.
    static void ShowAll(TfrmMain& Window)
    {
        auto* box = Child<QCheckBox>(Window, "chkHideImage");
        box->setChecked(false);
        // setChecked() does not emit clicked(), so the window is told of the change here.
        Window.ChangeCheckableFilter(box);
    }

    // Hidden files are listed too, so a partly written file under a dot name would also show up
    // when a test expects an empty folder.
    QStringList FilesInFolder() const { return QDir(FFolder.path()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    // Qt Test runs this before each test. A settings file left by one test would hand its sort
    // order to the next window, and a leftover export would fail the test that expects an empty
    // folder.
    void init()
    {
        QFile::remove(FModules.SettingsFile());
        for (const QString& name : FilesInFolder())
            QFile::remove(FFolder.filePath(name));
    }

    void HeaderClicksSortAndKeepTheSelectedRecord()
    {
        TTestWindow window;
        window.Load(SmallLog);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ShowAll(window);
        auto* list = Child<TLogListView>(window, "lstLog");
        list->selectRow(1);
        QCOMPARE(window.View().CurrentRecord(), 1);

        ClickHeader(window, UriColumn);
        // As text: /a&b.html, /index.html, /login.aspx, /logo.png. Record 1, the logo, moves from
        // row 1 to row 3, and the selection must go with it.
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{2, 0, 3, 1}));
        QCOMPARE(list->currentIndex().row(), 3);
        QCOMPARE(window.View().CurrentRecord(), 1);
        QCOMPARE(list->model()->index(0, UriColumn).data().toString(), QStringLiteral("/a&b.html"));

        ClickHeader(window, UriColumn); // reversed
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{1, 3, 0, 2}));
        QCOMPARE(list->currentIndex().row(), 0);

        ClickHeader(window, StatusColumn); // numbers: 2000 after 404
        // The statuses 200, 304, 404 and 2000 already stand in log order. Compared as text, 2000
        // would follow 200 and give {0, 3, 1, 2}. A newly clicked column starts ascending, though
        // the one before was descending.
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{0, 1, 2, 3}));
        ClickHeader(window, StatusColumn);
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{3, 2, 1, 0}));

        Child<QAction>(window, "mOriginalOrder")->trigger();
        // Section 0 as the sort section stands for the log's own order.
        QCOMPARE(list->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{0, 1, 2, 3}));
        QCOMPARE(window.View().CurrentRecord(), 1);
    }

    void SortIsKeptAcrossAFilterWalkAndARestart()
    {
        {
            // The inner scope destroys this window before the next one is made, so the second can
            // learn the order only from the saved settings.
            TTestWindow window;
            window.Load(SmallLog);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.ApplyFilter(); // images hidden
            ClickHeader(window, UriColumn);
            ClickHeader(window, UriColumn);
            QCOMPARE(Shown(window), (std::vector<std::int32_t>{3, 0, 2}));
            ShowAll(window);
            QCOMPARE(Shown(window), (std::vector<std::int32_t>{1, 3, 0, 2})); // the logo is back, the order stays
        }
        TTestWindow again;
        again.Load(SmallLog);
        again.ApplyFilter();
        QCOMPARE(Child<TLogListView>(again, "lstLog")->horizontalHeader()->sortIndicatorSection(), UriColumn);
        // Record 1 is missing again: the sort order came back, but the image box starts ticked
        // although the first window left it unticked.
        QCOMPARE(Shown(again), (std::vector<std::int32_t>{3, 0, 2}));
    }

    void TypingFindsTheFirstRowOnASortedColumn()
    {
        TTestWindow window;
        window.Load(SmallLog);
        ShowAll(window);
        auto* list = Child<TLogListView>(window, "lstLog");
        // Set through the header directly, so this test needs no shown window to click in.
        list->horizontalHeader()->setSortIndicator(UriColumn, Qt::AscendingOrder);
        QCOMPARE(Shown(window), (std::vector<std::int32_t>{2, 0, 3, 1}));
        list->selectRow(3);
        // Both /login.aspx in row 2 and /logo.png in row 3 match, whatever the case. Starting from
        // row 3 tells a search from the top apart from one that goes on from the current row.
        list->keyboardSearch(QStringLiteral("/LO"));
        QCOMPARE(list->currentIndex().row(), 2); // /login.aspx: the first, not the next after row 3
        list->keyboardSearch(QStringLiteral("/x"));
        QCOMPARE(list->currentIndex().row(), 2); // a miss leaves the row
    }

    void ExportsTheShownRowsInTheShownOrder()
    {
        // GB18030: "新闻" is D0C2 CEC5.
        TTestWindow window;
        window.Load("#Fields: date time cs-uri-stem sc-status\n"
                    "2026-03-01 10:00:00 /\xD0\xC2\xCE\xC5.html 404\n"
                    "2026-03-01 10:00:01 /a,b.html 200\n");
        window.ApplyFilter();
        // The log holds 404 before 200, so an ascending sort tells the shown order from the log's
        // order in the exported file.
        Child<TLogListView>(window, "lstLog")->horizontalHeader()->setSortIndicator(StatusColumn, Qt::AscendingOrder);
        const QString csv = FFolder.filePath(QStringLiteral("shown.csv"));
        // The chooser answers in place of the file dialog. Both exports here run the same action,
        // and only the ending of the chosen name differs.
        window.SetExportChooser([&]() -> std::optional<QString> { return csv; });
        QCOMPARE(MessageOf([&] { Child<QAction>(window, "mExport")->trigger(); }), QString());
        // The literal is split after the byte order mark because a hex escape takes in every hex
        // digit that follows: \xBF and the "da" of "date" would be read as one escape. The comma
        // in /a,b.html is what puts that field in quotes.
        QCOMPARE(ReadAll(csv), std::string("\xEF\xBB\xBF"
                                           "date,time,cs-uri-stem,sc-status\r\n"
                                           "2026-03-01,10:00:01,\"/a,b.html\",200\r\n"
                                           "2026-03-01,10:00:00,/\xE6\x96\xB0\xE9\x97\xBB.html,404\r\n"));

        const QString tsv = FFolder.filePath(QStringLiteral("shown.tsv"));
        window.SetExportChooser([&]() -> std::optional<QString> { return tsv; });
        Child<QAction>(window, "mExport")->trigger();
        // The window's TSV is text too: UTF-8, whatever the log holds.
        QCOMPARE(ReadAll(tsv), std::string("date\ttime\tcs-uri-stem\tsc-status\n"
                                           "2026-03-01\t10:00:01\t/a,b.html\t200\n"
                                           "2026-03-01\t10:00:00\t/\xE6\x96\xB0\xE9\x97\xBB.html\t404\n"));
    }

    // The export's dialog offers the log's own name beside it, and the status bar says where
    // the rows went.
    void AnExportSuggestsItsFileAndSaysWhereItWrote()
    {
        TTestWindow window;
        const TTempFile log(SmallLog, "u_ex160207.log");
        window.View().Open(PlanLoad({log.Path()}));
        window.ApplyFilter();
        QString offered;
        QTimer reader;
        // trigger() does not return while the dialog is open, so the timer has to read and reject
        // it from within the dialog's own event loop.
        connect(&reader, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                offered = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        reader.start(0);
        Child<QAction>(window, "mExport")->trigger();
        QCOMPARE(offered, QString::fromStdString((log.Folder() / "u_ex160207.csv").string()));

        const QString target = FFolder.filePath(QStringLiteral("rows.csv"));
        window.SetExportChooser([&]() -> std::optional<QString> { return target; });
        Child<QAction>(window, "mExport")->trigger();
        // Three of the four records, as ApplyFilter() hides the image.
        QCOMPARE(Child<QStatusBar>(window, "StatusBar1")->currentMessage(),
                 QStringLiteral("已导出 3 条记录: %1").arg(target));
    }

    // A field a spreadsheet would run is written as text, unless the dialog's raw CSV is chosen.
    void TheExportDialogChoosesFormulasAsTextOrAsTheyStand()
    {
        TTestWindow window;
        window.Load("#Fields: date time cs-uri-stem cs(User-Agent)\n2026-03-01 10:00:00 /a.html =1+2\n");
        window.ApplyFilter();
        const struct {
            // An index into the dialog's name filters, so their order matters to this test.
            int Filter;
            const char* Field;
        } cases[] = {{0, "\"'=1+2\""}, {1, "=1+2"}};
        for (const auto& c : cases) {
            // A file for each case, so the second export does not meet the first one's file.
            const QString target = FFolder.filePath(QStringLiteral("formula-%1.csv").arg(c.Filter));
            QTimer chooser;
            connect(&chooser, &QTimer::timeout, this, [&] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    chooser.stop();
                    dialog->selectNameFilter(dialog->nameFilters().at(c.Filter));
                    dialog->selectFile(target);
                    // accept() is protected in QFileDialog but public in QDialog. It is virtual,
                    // so the file dialog's own version still runs.
                    static_cast<QDialog*>(dialog)->accept();
                }
            });
            chooser.start(0);
            Child<QAction>(window, "mExport")->trigger();
            const std::string text = ReadAll(target);
            // The field is the last of its line, so the comma before it and the line end after it
            // pin the whole field: =1+2 is not found inside the quoted form.
            QVERIFY2(text.find(std::string(",") + c.Field + "\r\n") != std::string::npos, text.c_str());
        }
    }

    void ACancelledExportLeavesNoFile()
    {
        std::string text = "#Fields: date time cs-uri-stem sc-status\n";
        for (int i = 0; i < 50000; ++i)
            text += "2026-03-01 10:00:00 /page" + std::to_string(i) + ".html 200\n";
        TTestWindow window;
        window.Load(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ApplyFilter();
        const QString target = FFolder.filePath(QStringLiteral("all.csv"));
        window.SetExportChooser([&]() -> std::optional<QString> { return target; });
        // The export waits on its worker until the dialog has been cancelled.
        std::promise<void> cancelled;
        // Shared, because the starter's const call operator copies it into the thread it makes,
        // and a plain std::future can't be copied.
        std::shared_future<void> given = cancelled.get_future().share();
        window.View().Session().Work().SetThreadStart([given](std::function<void()> Export) {
            return std::thread([given, Export = std::move(Export)] {
                given.wait();
                Export();
            });
        });
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&] {
            if (auto* progress = window.findChild<QProgressDialog*>(QStringLiteral("dlgExportProgress"))) {
                // Stopped first: a second tick would call set_value() again, which throws on a
                // promise already set.
                canceller.stop();
                // As the Cancel button does: cancel() alone only marks the dialog, and the
                // export would hear of it at its next progress report, maybe after the end.
                emit progress->canceled();
                // Only now may the worker run, so the cancel always comes before the export's
                // first row. Without this call it would wait for ever.
                cancelled.set_value();
            }
        });
        canceller.start(0);
        const QString message = MessageOf([&] { Child<QAction>(window, "mExport")->trigger(); });
        QVERIFY2(message.contains(QStringLiteral("导出已取消")), qPrintable(message));
        QCOMPARE(FilesInFolder(), QStringList());
        QVERIFY(!window.Busy());
    }

    void AnExportIntoAFolderThatRefusesTheWriteSaysSo()
    {
        TTestWindow window;
        window.Load(SmallLog);
        window.ApplyFilter();
        // Even root may not create files in /sys.
        window.SetExportChooser([]() -> std::optional<QString> { return QStringLiteral("/sys/pelorin.csv"); });
        const QString message = MessageOf([&] { Child<QAction>(window, "mExport")->trigger(); });
        QVERIFY2(message.contains(QStringLiteral("/sys/pelorin.csv")), qPrintable(message));
        // The message must name the path, no file may be left, and the window must be free for
        // work again after the failure.
        QVERIFY(!QFile::exists(QStringLiteral("/sys/pelorin.csv")));
        QVERIFY(!window.Busy());
    }
};

// Makes a main() with a QApplication that runs the private slots as tests. The .moc include below
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SortExportTest)
#include "SortExportTest.moc"
