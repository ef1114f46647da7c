// SPDX-License-Identifier: MIT
// Following in the window: a writer appends to the open log; at the bottom the list follows,
// scrolled up it stays where it was; the status bar says so, notes what happened to the file,
// and the toggle is saved.
#include "LogListView.h"
#include "Translations.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

const std::string Header = "#Fields: date time cs-uri-stem sc-status\n";

std::string Lines(int From, int To, const char* Stem = "/page")
{
    std::string lines;
    for (int i = From; i < To; ++i)
        lines += "2026-12-15 10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) + " " + Stem +
                 std::to_string(1000 + i) + ".html 200\n";
    return lines;
}

void Append(const QString& Path, const std::string& Bytes)
{
    std::ofstream(Path.toStdString(), std::ios::binary | std::ios::app) << Bytes;
}

} // namespace

class FollowTest : public TWindowTest {
    Q_OBJECT

private:
    QString FLog;

    QAction& Toggle() { return *Child<QAction>(Window(), "mFollow"); }
    QScrollBar& Bar() { return *List().verticalScrollBar(); }
    std::int32_t FirstShownRecord() { return Window().View().RecordOfRow(List().rowAt(0)); }
    // Opens the log, with Count lines, and turns following on as the user does.
    void OpenAndFollow(int Count)
    {
        FLog = FileWith(Header + Lines(0, Count), "u_ex261215.log");
        Open(FLog);
        QCOMPARE(Rows().rowCount(), Count);
        Toggle().trigger();
        QVERIFY(Window().Following());
    }

private slots:
    void init()
    {
        QSettings(FSettings.SettingsFile(), QSettings::IniFormat).remove("File/Follow"); // off, as new
        QVERIFY(StartWindow(QSize(900, 500)));
    }
    void cleanup()
    {
        EndWindow();
        SetWindowLanguage(TWindowLanguage::Chinese);
    }

    void AtTheBottomTheListFollowsScrolledUpItStays()
    {
        OpenAndFollow(200);
        List().scrollToBottom();
        Append(FLog, Lines(200, 250));
        QTRY_COMPARE(Rows().rowCount(), 250);
        QCOMPARE(Bar().value(), Bar().maximum());
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("总条数: 250"));
        QCOMPARE(Window().StatusPanelText(2), QStringLiteral("显示条数: 250"));

        // Scrolled up with a row selected: the view and the selection stay.
        Bar().setValue(10);
        List().selectRow(12);
        const std::int32_t top = FirstShownRecord();
        const std::int32_t selected = Window().View().CurrentRecord();
        Append(FLog, Lines(250, 300));
        QTRY_COMPARE(Rows().rowCount(), 300);
        QCOMPARE(FirstShownRecord(), top);
        QCOMPARE(List().currentIndex().row(), 12);
        QCOMPARE(Window().View().CurrentRecord(), selected);

        // Sorted so that new rows land among the old ones: the first shown record and the
        // selected one are still where they were on the screen.
        Window().View().Sort(colUriStem, false);
        QTRY_VERIFY(!Window().Busy());
        Bar().setValue(100);
        List().selectRow(List().rowAt(0) + 3);
        const std::int32_t sortedTop = FirstShownRecord();
        const std::int32_t sortedSelected = Window().View().CurrentRecord();
        Append(FLog, Lines(0, 40, "/early")); // sorts before every /page
        QTRY_COMPARE(Rows().rowCount(), 340);
        QCOMPARE(FirstShownRecord(), sortedTop);
        QCOMPARE(Window().View().RecordOfRow(List().currentIndex().row()), sortedSelected);
        QCOMPARE(Window().View().CurrentRecord(), sortedSelected);

        // At the bottom of the sorted rows it stays at the bottom.
        List().scrollToBottom();
        Append(FLog, Lines(40, 60, "/early"));
        QTRY_COMPARE(Rows().rowCount(), 360);
        QCOMPARE(Bar().value(), Bar().maximum());
    }

    void TheStatusBarSaysSoAndTheToggleIsSaved()
    {
        OpenAndFollow(3);
        QVERIFY(Child<QToolButton>(Window(), "btnFollow")->isChecked());
        Append(FLog, "2026-12-15 23:59:58 /late.html 200\n");
        QTRY_COMPARE(Window().StatusPanelText(3), QStringLiteral("跟踪中 2026-12-15 23:59:58"));
        QCOMPARE(QSettings(FSettings.SettingsFile(), QSettings::IniFormat).value("File/Follow").toBool(), true);

        // Truncated and written anew: read again from its start, with a note; the records read
        // before stay.
        std::ofstream(FLog.toStdString(), std::ios::binary | std::ios::trunc) << Header << Lines(0, 2, "/anew");
        QTRY_COMPARE(Rows().rowCount(), 6);
        QTRY_COMPARE(Window().StatusPanelText(3), QStringLiteral("u_ex261215.log 已变短或被替换，已从头重新读取"));
        // Gone: no longer followed, with a note; what was read stays.
        std::filesystem::remove(FLog.toStdString());
        QTRY_COMPARE(Window().StatusPanelText(3), QStringLiteral("u_ex261215.log 已不存在，已停止跟踪"));
        QCOMPARE(Rows().rowCount(), 6);

        Toggle().trigger();
        QVERIFY(!Window().Following());
        QCOMPARE(Window().StatusPanelText(3), QStringLiteral("Varnesk  Pelorin"));
        QCOMPARE(QSettings(FSettings.SettingsFile(), QSettings::IniFormat).value("File/Follow").toBool(), false);
    }

    // In English the panel and the figures grown while following say so, the new count kept.
    void FollowingSpeaksTheWindowsLanguage()
    {
        Child<QAction>(Window(), "mViewStats")->trigger();
        OpenAndFollow(3);
        QTRY_COMPARE(Child<QLabel>(Window(), "lblStatsShown")->text(), QStringLiteral("3 / 3"));
        Append(FLog, Lines(3, 5));
        QTRY_COMPARE(Child<QLabel>(Window(), "lblStatsShown")->text(), QStringLiteral("5 / 5"));
        QTRY_VERIFY(Window().StatusPanelText(3).startsWith(QStringLiteral("跟踪中")));
        Child<QAction>(Window(), "mLanguage_en")->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(Child<QLabel>(Window(), "lblStatsShown")->text(), QStringLiteral("5 / 5"));
        QCOMPARE(Child<QLabel>(Window(), "lblStatsState")->text(), QStringLiteral("Done"));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("Total: 5"));
        QVERIFY(Window().StatusPanelText(3).startsWith(QStringLiteral("Following: 2026-12-15 ")));
        QCOMPARE(Child<QToolButton>(Window(), "btnFollow")->text(), QStringLiteral("Follow"));
    }

    // The saved toggle follows the next log opened; --follow turns it on without saving it.
    void TheToggleFollowsTheNextOpen()
    {
        QSettings(FSettings.SettingsFile(), QSettings::IniFormat).setValue("File/Follow", true);
        EndWindow();
        QVERIFY(StartWindow());
        QVERIFY(Toggle().isChecked());
        FLog = FileWith(Header + Lines(0, 2), "u_ex261215.log");
        Open(FLog);
        QVERIFY(Window().Following());
        Append(FLog, Lines(2, 3));
        QTRY_COMPARE(Rows().rowCount(), 3);

        QSettings(FSettings.SettingsFile(), QSettings::IniFormat).setValue("File/Follow", false);
        EndWindow();
        QVERIFY(StartWindow());
        Window().FollowFromStart();
        QVERIFY(Toggle().isChecked());
        QCOMPARE(QSettings(FSettings.SettingsFile(), QSettings::IniFormat).value("File/Follow").toBool(), false);
    }
};

QTEST_MAIN(FollowTest)
#include "FollowTest.moc"
