// SPDX-License-Identifier: MIT
// Several files and folders in the window: opening them, the file column, the status bar,
// the filter on one file, the memory question, and the message about unreadable files.
#include "LogListView.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>

#include <filesystem>
#include <fstream>

namespace {

// Drives a real window against small log files written to disk, then reads back its rows, labels
// and menu items. init gives each test a fresh folder and window, Put fills that folder, and the
// test opens the files by chooser, menu action, drop or direct call. The three day constants hold
// 2, 1 and 1 records, which is where the expected totals come from. One of them stores 新 as UTF-8
// and another as GB18030, so a list built from both shows whether each file keeps its own
// encoding.
const std::string Header = "#Fields: date time cs-uri-stem sc-status\n";
const std::string DayOne = Header + "2026-03-01 10:00:00 /a1.html 200\n2026-03-01 10:00:01 /a2.html 404\n";
const std::string DayTwo = Header + "2026-03-02 10:00:00 /\xE6\x96\xB0.html 200\n"; // 新 in UTF-8
const std::string DayThree = Header + "2026-03-03 10:00:00 /\xD0\xC2.html 200\n";  // 新 in GB18030

} // namespace

class ManyFilesTest : public TWindowTest {
    Q_OBJECT

private:
    // Used only for the folder it provides; replaced before each test so that one test's files are
    // not found by another's folder scan.
    std::unique_ptr<TTempFile> FFolder;

    // Name may carry a subfolder, so parents are created first. Binary mode keeps the bytes
    // exactly as given, and the temporary stream closes at the end of its statement, so the file
    // is complete when its path is returned. A second Put of the same name overwrites it.
    QString Put(const std::string& Name, const std::string& Bytes)
    {
        const std::filesystem::path path = FFolder->Folder() / "logs" / Name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << Bytes;
        return QString::fromStdString(path.string());
    }
    // The directory exists only after the first Put.
    QString Folder() const { return QString::fromStdString((FFolder->Folder() / "logs").string()); }

    void OpenThroughDialog(const QStringList& Paths)
    {
        // The chooser has to be in place before the click. Paths is captured by value because the
        // window keeps the function after this call returns.
        Window().SetFilesChooser([Paths] { return Paths; });
        Window().btnOpenClick();
    }

private slots:
    void init()
    {
        FFolder = std::make_unique<TTempFile>("");
        QVERIFY(StartWindow());
    }
    void cleanup()
    {
        EndWindow();
        // The probe is set through a free function, not on the window, so a small figure left by a
        // test would outlast it. Clearing it here also covers a test that failed and returned
        // early.
        SetAvailableMemoryProbe({});
        FFolder.reset();
    }

    void SeveralFilesShowTheirFileAndEachDecodesInItsEncoding()
    {
        const QString three = Put("u_ex160303.log", DayThree);
        const QString one = Put("u_ex160301.log", DayOne);
        const QString two = Put("u_ex160302.log", DayTwo);
        // Handed over out of order on purpose: the tooltip and rows below are expected in day
        // order.
        OpenThroughDialog({three, one, two});
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: 3 个文件"));
        QCOMPARE(Child<QLabel>(Window(), "StatusPanel0")->toolTip(), QStringList({one, two, three}).join(QLatin1Char('\n')));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 4"));
        QCOMPARE(Rows().headerData(0, Qt::Horizontal).toString(), QStringLiteral("文件"));
        QVERIFY(Child<TLogListView>(Window(), "lstLog")->columnWidth(0) > 0);
        // One entry per record, so the two-record day appears twice.
        QCOMPARE(Column(0), Texts({"u_ex160301.log", "u_ex160301.log", "u_ex160302.log", "u_ex160303.log"}));
        QCOMPARE(Column(4), Texts({"/a1.html", "/a2.html", "/新.html", "/新.html"}));

        // One file again: the leading column is empty and out of sight.
        Window().OpenFile(one);
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: u_ex160301.log"));
        QCOMPARE(Column(0), Texts({"", ""}));
        QCOMPARE(Child<TLogListView>(Window(), "lstLog")->columnWidth(0), 0);
    }

    // The standard IIS layout names each day's file alike in every site's folder: the file
    // column shows as much of the path as tells them apart, and no more.
    void TheFileColumnTellsSameNamedFilesApart()
    {
        Put("W3SVC1/u_ex160207.log", DayOne);
        Put("W3SVC2/u_ex160207.log", DayOne);
        Put("W3SVC2/u_ex160208.log", DayOne);
        Window().SetFolderChooser([this] { return std::optional<QString>(Folder()); });
        Child<QAction>(Window(), "mOpenFolder")->trigger();
        // u_ex160207.log exists in both folders and needs its parent to be told apart;
        // u_ex160208.log is unique and stays bare.
        QCOMPARE(Column(0), Texts({"W3SVC1/u_ex160207.log", "W3SVC1/u_ex160207.log", "W3SVC2/u_ex160207.log",
                                   "W3SVC2/u_ex160207.log", "u_ex160208.log", "u_ex160208.log"}));
    }

    void AChineseKeywordFindsTheRecordsOfBothEncodings()
    {
        Put("u_ex160301.log", DayOne);
        Put("u_ex160302.log", DayTwo);
        Put("u_ex160303.log", DayThree);
        Window().SetFolderChooser([this] { return std::optional<QString>(Folder()); });
        Child<QAction>(Window(), "mOpenFolder")->trigger();
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 4"));
        Child<QLineEdit>(Window(), "edtKeyword")->setText(QStringLiteral("新"));
        Window().btnSearchClick();
        // The one keyword has to match E6 96 B0 in the second file and D0 C2 in the third.
        QCOMPARE(Column(0), Texts({"u_ex160302.log", "u_ex160303.log"}));
    }

    // The first file is UTF-8: typed text must still find the rows of a GB18030 file (on a
    // list sorted by the column, which files of two encodings do not sort alike).
    void TypingFindsTheRowsOfEveryEncoding()
    {
        Window().OpenFiles({Put("u_ex160301.log", DayOne), Put("u_ex160303.log", DayThree)});
        auto* list = Child<TLogListView>(Window(), "lstLog");
        constexpr int uriColumn = 4;
        // Runs on every exit, including the early return of a failed comparison, while the window
        // still exists.
        const auto fileOrderAgain =
            qScopeGuard([list] { list->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); });
        list->horizontalHeader()->setSortIndicator(uriColumn, Qt::AscendingOrder);
        QTRY_COMPARE(Column(uriColumn), Texts({"/a1.html", "/a2.html", "/新.html"}));
        list->keyboardSearch(QStringLiteral("/新"));
        // Row 2 comes from the GB18030 file, so a prefix encoded only as UTF-8 would not match it.
        QCOMPARE(list->currentIndex().row(), 2);
    }

    void AFolderWithSubfoldersAndDroppedFilesOpenAll()
    {
        Put("W3SVC2/u_ex160301.log", DayTwo);
        Put("W3SVC1/u_ex160301.log", DayOne);
        Put("W3SVC1/notes.txt", "not a log\n");
        Window().OpenFiles({Folder()});
        // 2 + 1 records; notes.txt adds none.
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 3"));
        QCOMPARE(Column(4), Texts({"/a1.html", "/a2.html", "/新.html"}));

        QVERIFY(DropUrls(Window(), {QUrl::fromLocalFile(Put("x.log", DayOne)),
                                    QUrl::fromLocalFile(Put("y.log", DayThree))}));
        // The file count is awaited first because the total is 3 both before and after the drop,
        // and so could not show that the new files had arrived.
        QTRY_COMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: 2 个文件"));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 3"));
    }

    void UnreadableFilesAreListedInOneMessageAndTheRestShown()
    {
        const QString one = Put("u_ex160301.log", DayOne);
        const QString two = Put("u_ex160302.log", DayTwo);
        // Starts with the gzip signature and deflate method, then holds no valid stream, so the
        // failure comes from decompression and not from opening.
        const QString broken = Put("u_ex160300.log.gz", "\x1f\x8b\x08 broken");
        const QString missing = Folder() + QStringLiteral("/u_ex160299.log");
        // The two bad files sit between the good ones, so reading must go on past a failure.
        const QString message = MessageOf([&] { Window().OpenFiles({one, missing, broken, two}); });
        QVERIFY2(message.startsWith(QStringLiteral("以下 2 个文件未能完整读取：")), qPrintable(message));
        QVERIFY2(message.contains(missing + QStringLiteral(": 文件不存在")), qPrintable(message));
        // The window's words first, the decoder's own after them.
        QVERIFY2(message.contains(broken + QStringLiteral(": 压缩")), qPrintable(message));
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: 2 个文件"));
        QCOMPARE(Rows().rowCount(), 3);
    }

    void FilterOnTheFileOfTheSelectedRecord()
    {
        Window().OpenFiles({Put("u_ex160301.log", DayOne), Put("u_ex160302.log", DayTwo)});
        auto* list = Child<TLogListView>(Window(), "lstLog");
        list->selectRow(1);
        Window().mnuPopPopup();
        QAction* item = Child<QAction>(Window(), "mFilter_File");
        QVERIFY(item->isVisible());
        QCOMPARE(item->text(), QStringLiteral("筛选: 文件 = u_ex160301.log"));
        list->selectRow(2);
        // The caption is refreshed by the popup handler, so it is called again after each change
        // of selection. Rows 0 and 1 belong to the first day, row 2 to the second.
        Window().mnuPopPopup();
        QCOMPARE(item->text(), QStringLiteral("筛选: 文件 = u_ex160302.log"));
        item->trigger();
        QCOMPARE(Column(4), Texts({"/新.html"}));
        // The box says so, and a search keeps it until the term is taken out.
        auto* box = Child<QLineEdit>(Window(), "edtKeyword");
        // The term holds the full path, whereas the caption shows only the name. Put rewrites the
        // same bytes here just to return that path.
        QCOMPARE(box->text(), QStringLiteral("file:=\"%1\"").arg(Put("u_ex160302.log", DayTwo)));
        Window().btnSearchClick();
        QCOMPARE(Column(4), Texts({"/新.html"}));
        box->clear();
        Window().btnSearchClick();
        QCOMPARE(Rows().rowCount(), 3);

        Window().OpenFiles({Put("u_ex160301.log", DayOne)});
        list->selectRow(0);
        Window().mnuPopPopup();
        QVERIFY(!item->isVisible()); // one file: nothing to choose between
    }

    void TheMemoryQuestionComesBeforeTheLoad()
    {
        const QStringList files = {Put("u_ex160301.log", DayOne), Put("u_ex160302.log", DayTwo),
                                   Put("u_ex160303.log", DayThree)};
        const std::uint64_t oneFile = PlanLoad({files.back().toStdString()}).NeededBytes; // room for the last file
        // Reports exactly what the last file needs, so three files exceed it while the newest
        // alone still fits.
        SetAvailableMemoryProbe([oneFile] { return oneFile; });
        int asked = 0;
        TfrmMain::TMemoryAnswer answer = TfrmMain::TMemoryAnswer::Cancel;
        // asked and answer are captured by reference, so the steps below change the reply without
        // installing a new question.
        Window().SetMemoryQuestion([&](const TLoadPlan& Plan) {
            ++asked;
            // QVERIFY leaves with a plain return on failure, which a lambda returning an answer
            // cannot contain; the inner void lambda gives it a place.
            [&] { QVERIFY(!Plan.Fits()); }();
            return answer;
        });

        Window().OpenFiles(files);
        QCOMPARE(asked, 1);
        QCOMPARE(Window().Store().Count(), 0); // cancelled: nothing was loaded
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名："));

        answer = TfrmMain::TMemoryAnswer::LoadNewest;
        Window().OpenFiles(files);
        QCOMPARE(asked, 2);
        QCOMPARE(Column(4), Texts({"/新.html"})); // the last day only
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("文件名: u_ex160303.log"));

        answer = TfrmMain::TMemoryAnswer::LoadAll;
        Window().OpenFiles(files);
        // LoadAll goes ahead although the plan does not fit: 2 + 1 + 1 records.
        QCOMPARE(Window().Store().Count(), 4);
    }
};

// Supplies main, which runs the private slots with init and cleanup around each test. The moc
// include is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ManyFilesTest)
#include "ManyFilesTest.moc"
