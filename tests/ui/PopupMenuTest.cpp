// SPDX-License-Identifier: MIT
// The row context menu: what it offers for the selected record, copying, and narrowing the
// list to one of the record's values.
#include "LogListView.h"
#include "UiTestSupport.h"
#include "support/ZoneGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

const std::string Records =
    "#Fields: date time cs-method cs-uri-stem cs-uri-query c-ip sc-status cs(User-Agent) cs(Cookie) cs(Referer)\n"
    "2026-03-01 10:00:00 GET /index.html - 10.0.0.1 200 Mozilla/5.0 - -\n"
    "2026-03-01 10:00:01 GET /robots.txt - 66.249.71.1 404 Googlebot/2.1 - -\n"
    "2026-03-01 10:00:02 GET /Index.html a=1 10.0.0.22 404 - - http://x.cn/\n"
    "2026-03-01 10:00:03 GET /b.css - 10.0.0.1 404 Mozilla/5.0 - -\n";

// The caption as a menu shows it: "&x" shows "x", "&&" shows "&".
QString Displayed(const QString& Caption)
{
    QString shown;
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == QLatin1Char('&') && ++i == Caption.size())
            break;
        shown += Caption[i];
    }
    return shown;
}

} // namespace

class PopupMenuTest : public TWindowTest {
    Q_OBJECT

private:
    QAction& Item(const char* Name) { return *Child<QAction>(Window(), Name); }

    void Open(const std::string& Text) { Window().OpenFile(FileWith(Text)); }

    // The shown items of the menu as it would open now, by caption.
    QStringList Shown()
    {
        Window().mnuPopPopup();
        QStringList captions;
        for (QAction* action : Child<QMenu>(Window(), "mnuPop")->actions())
            if (action->isVisible())
                captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    void Search(const char* Text)
    {
        Child<QLineEdit>(Window(), "edtKeyword")->setText(QString::fromUtf8(Text));
        Window().btnSearchClick();
    }

    QStringList Uris()
    {
        QStringList uris;
        for (int row = 0; row < List().model()->rowCount(); ++row)
            uris << List().model()->index(row, 4).data().toString();
        return uris;
    }

private slots:
    void init() { QVERIFY(StartWindow()); }
    void cleanup() { EndWindow(); }

    void WithoutACurrentRecordOnlyADisabledCopy()
    {
        Open(Records);
        QCOMPARE(Shown(), (QStringList{QStringLiteral("复制 (&C)"), QStringLiteral("-")}));
        QVERIFY(!Item("mCopy").isEnabled());
    }

    void CaptionsCarryTheRecordsValues()
    {
        Open(Records);
        List().selectRow(1);
        QCOMPARE(Shown(), (QStringList{QStringLiteral("复制 (&C)"), QStringLiteral("-"),
                                       QStringLiteral("筛选: uri = /robots.txt"), QStringLiteral("筛选: ip = 66.249.71.1"),
                                       QStringLiteral("筛选: UserAgent = Googlebot/2.1"),
                                       QStringLiteral("筛选: status = 404"), QStringLiteral("-"),
                                       QStringLiteral("排除: uri = /robots.txt"), QStringLiteral("排除: ip = 66.249.71.1"),
                                       QStringLiteral("排除: UserAgent = Googlebot/2.1"),
                                       QStringLiteral("排除: status = 404")}));
        QVERIFY(Item("mCopy").isEnabled());
    }

    // After a walk the menu acts on the selected row's record or on none; a record that
    // still passes stays selected.
    void TheMenuFollowsTheSelectionThroughAWalk()
    {
        Open(Records);
        List().selectRow(1); // /robots.txt, 404
        Search("404");
        QCOMPARE(Window().View().CurrentRecord(), 1);
        QCOMPARE(List().selectionModel()->selectedRows().size(), 1);
        QCOMPARE(List().selectionModel()->selectedRows().first().row(), 0);
        QCOMPARE(Shown().at(2), QStringLiteral("筛选: uri = /robots.txt"));

        Search("200");
        QCOMPARE(Window().View().CurrentRecord(), -1);
        QVERIFY(List().selectionModel()->selectedRows().isEmpty());
        QCOMPARE(Shown(), (QStringList{QStringLiteral("复制 (&C)"), QStringLiteral("-")}));
        // With no record current, copying does what the greyed item does: nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Window().mCopyClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void CaptionsShowAmpersandsLiterally()
    {
        Open("#Fields: cs-uri-stem c-ip sc-status cs(User-Agent)\n/a&b/R&D.html 10.0.0.1 200 A&&B\n");
        List().selectRow(0);
        Window().mnuPopPopup();
        QCOMPARE(Displayed(Item("mFilter_Uri").text()), QStringLiteral("筛选: uri = /a&b/R&D.html"));
        QCOMPARE(Displayed(Item("mFilter_UserAgent").text()), QStringLiteral("筛选: UserAgent = A&&B"));
    }

    // Filter-by searches the record's own bytes, even those that do not decode; what the
    // user types afterwards is encoded as before.
    void FilterByFindsARecordWithAnUndecodableByte()
    {
        // 中文 in GB18030 is D6D0 CEC4; FF is no GB18030 byte.
        Open("#Fields: cs-uri-stem c-ip sc-status\n/\xD6\xD0\xCE\xC4/a\xFF/b.htm 10.0.0.1 200\n"
             "/\xD6\xD0\xCE\xC4/c.htm 10.0.0.2 200\n/d.htm 10.0.0.3 200\n");
        QCOMPARE(Window().Store().Encoding(), TTextEncoding::Gb18030);
        List().selectRow(0);
        Window().mFilter_UriClick();
        QCOMPARE(Uris().size(), 1);
        QCOMPARE(Window().View().CurrentRecord(), 0);

        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        keyword->clear();
        keyword->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(keyword, &typed);
        Window().btnSearchClick();
        QCOMPARE(Uris().size(), 2);
    }

    void AnUndeclaredColumnHidesItsItem()
    {
        Open("#Fields: date cs-uri-stem c-ip sc-status\n2026-03-01 /a.html 10.0.0.1 200\n");
        List().selectRow(0);
        QCOMPARE(Shown(), (QStringList{QStringLiteral("复制 (&C)"), QStringLiteral("-"),
                                       QStringLiteral("筛选: uri = /a.html"), QStringLiteral("筛选: ip = 10.0.0.1"),
                                       QStringLiteral("筛选: status = 200"), QStringLiteral("-"),
                                       QStringLiteral("排除: uri = /a.html"), QStringLiteral("排除: ip = 10.0.0.1"),
                                       QStringLiteral("排除: status = 200")}));
    }

    void CopySkipsEmptyColumnsAndEndsEachWithABlank()
    {
        Open(Records);
        List().selectRow(0);
        Window().mCopyClick();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla/5.0 - - "));
        List().clearSelection();
        QTest::keyClick(&List(), Qt::Key_C, Qt::ControlModifier); // Ctrl+C with no row: nothing
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla/5.0 - - "));
    }

    void FilterItemsSearchForTheValueWithTheTickedBoxes()
    {
        Open(Records);
        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        List().selectRow(1); // robots.txt, status 404
        Window().mFilter_statusClick();
        QCOMPARE(keyword->text(), QStringLiteral("404"));
        QCOMPARE(Uris(), (QStringList{QStringLiteral("/robots.txt"), QStringLiteral("/Index.html")})); // not b.css

        List().selectRow(1); // /Index.html from 10.0.0.22
        Window().mFilter_IPClick();
        QCOMPARE(keyword->text(), QStringLiteral("10.0.0.22"));
        QCOMPARE(Uris(), QStringList{QStringLiteral("/Index.html")});

        List().selectRow(0);
        Window().mFilter_UriClick(); // a free keyword, letters without case
        QCOMPARE(Uris(), (QStringList{QStringLiteral("/index.html"), QStringLiteral("/Index.html")}));

        List().selectRow(1); // its user agent was logged as "-"
        Window().mFilter_UserAgentClick();
        QCOMPARE(keyword->text(), QString());
        QCOMPARE(Uris().size(), 3); // only the ticked box filters
    }

    // "排除" adds -column:"value" to what the box holds and leaves those records out.
    void ExcludeItemsAddANegatedTermToTheBox()
    {
        Open(Records);
        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        Search("404"); // /robots.txt and /Index.html (no style sheets)
        List().selectRow(0);
        Window().mnuPopPopup();
        Item("mExclude_Uri").trigger();
        QCOMPARE(keyword->text(), QStringLiteral("404 -uri:\"/robots.txt\""));
        QCOMPARE(Uris(), QStringList{QStringLiteral("/Index.html")});
        List().selectRow(0);
        Window().mnuPopPopup();
        Item("mExclude_IP").trigger();
        QCOMPARE(keyword->text(), QStringLiteral("404 -uri:\"/robots.txt\" -ip:10.0.0.22"));
        QCOMPARE(Uris(), QStringList());
    }

    // A search that cannot run is named under the box, which keeps its text, and the list
    // stays; a column that no log declares is said; a search that runs clears the message.
    void TheBoxSaysWhyASearchCannotRun()
    {
        Open(Records);
        auto* message = Child<QLabel>(Window(), "lblSearchMessage");
        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        QVERIFY(message->isHidden());
        Search("404");
        Search("status:abc");
        QVERIFY(message->isVisible());
        QVERIFY2(message->text().contains(QStringLiteral("abc")), qPrintable(message->text()));
        QCOMPARE(keyword->text(), QStringLiteral("status:abc"));
        QCOMPARE(Uris().size(), 2);
        QVERIFY(List().geometry().top() >= message->geometry().bottom()); // the list moves down, not under it
        Search("host:x"); // no log declares cs-host: nothing matches, and the box says why
        QVERIFY(message->isVisible());
        QVERIFY2(message->text().contains(QStringLiteral("cs-host")), qPrintable(message->text()));
        QCOMPARE(Uris(), QStringList());
        Search("");
        QVERIFY(message->isHidden());
    }

    // The searches that ran, newest first and kept across a restart, come back with Up and
    // Down; a column name is completed as a term begins.
    void TheBoxRemembersSearchesAndCompletesColumnNames()
    {
        Open(Records);
        Search("404");
        Search("status:abc"); // refused: not kept
        Search("mozilla");
        auto* keyword = Child<QLineEdit>(Window(), "edtKeyword");
        keyword->setText(QStringLiteral("typed"));
        QTest::keyClick(keyword, Qt::Key_Up);
        QCOMPARE(keyword->text(), QStringLiteral("mozilla"));
        QTest::keyClick(keyword, Qt::Key_Up);
        QCOMPARE(keyword->text(), QStringLiteral("404"));
        QTest::keyClick(keyword, Qt::Key_Down);
        QTest::keyClick(keyword, Qt::Key_Down);
        QCOMPARE(keyword->text(), QStringLiteral("typed"));

        FWindow.reset();
        QVERIFY(StartWindow());
        keyword = Child<QLineEdit>(Window(), "edtKeyword");
        QTest::keyClick(keyword, Qt::Key_Up);
        QCOMPARE(keyword->text(), QStringLiteral("mozilla"));

        keyword->clear();
        QTest::keyClicks(keyword, QStringLiteral("404 -sta"));
        QCOMPARE(keyword->completer()->currentCompletion(), QStringLiteral("404 -status:"));
    }

    // "解码 URL" shows URLs as they read; the tooltip, the copy and the search keep the bytes
    // as written, and the choice is kept across a restart.
    void DecodedUrlsShowAsTextAndTheRawBytesStay()
    {
        const std::string log = "#Fields: date time cs-uri-stem cs-uri-query cs(User-Agent)\n"
                                "2026-03-01 10:00:00 /%E6%96%B0%E9%97%BB/ q=a+b%2B Mozilla/5.0+(X11)\n";
        Open(log);
        const auto cell = [&](int Column, int Role) { return List().model()->index(0, Column).data(Role).toString(); };
        QCOMPARE(cell(4, Qt::DisplayRole), QStringLiteral("/%E6%96%B0%E9%97%BB/"));
        Item("mDecodeUrls").trigger();
        QCOMPARE(cell(4, Qt::DisplayRole), QStringLiteral("/新闻/"));
        QCOMPARE(cell(5, Qt::DisplayRole), QStringLiteral("q=a b+"));
        QCOMPARE(cell(8, Qt::DisplayRole), QStringLiteral("Mozilla/5.0 (X11)"));
        QCOMPARE(cell(4, Qt::ToolTipRole), QStringLiteral("/新闻/\n原文: /%E6%96%B0%E9%97%BB/"));
        List().selectRow(0);
        Window().mCopyClick();
        QVERIFY2(QGuiApplication::clipboard()->text().contains(QStringLiteral("/%E6%96%B0%E9%97%BB/")),
                 qPrintable(QGuiApplication::clipboard()->text()));

        FWindow.reset();
        QVERIFY(StartWindow());
        Open(log);
        QVERIFY(Item("mDecodeUrls").isChecked());
        QCOMPARE(cell(4, Qt::DisplayRole), QStringLiteral("/新闻/"));
        Item("mDecodeUrls").trigger(); // the next test starts with the raw form again
    }

    // "本地时间" shows the machine's zone: the header says so, a record may move to the next
    // day, a typed date is the zone's, the copy carries the offset, and the choice is kept.
    void LocalTimeShowsTheZoneInHeadersCellsSearchAndCopy()
    {
        const TZoneGuard zone("CST-8");
        const std::string log = "#Fields: date time cs-uri-stem\n"
                                "2026-03-01 16:30:00 /a\n"
                                "2026-03-01 15:59:59 /b\n";
        Open(log);
        const auto header = [&](int Column) { return List().model()->headerData(Column, Qt::Horizontal).toString(); };
        const auto cell = [&](int Row, int Column) { return List().model()->index(Row, Column).data().toString(); };
        QCOMPARE(header(1), QStringLiteral("date"));
        QCOMPARE(cell(0, 1), QStringLiteral("2026-03-01"));
        Item("mLocalTime").trigger();
        QCOMPARE(header(1), QStringLiteral("date (本地 +08:00)"));
        QCOMPARE(header(2), QStringLiteral("time (本地 +08:00)"));
        QCOMPARE(cell(0, 1), QStringLiteral("2026-03-02"));
        QCOMPARE(cell(0, 2), QStringLiteral("00:30:00"));
        Search("2026-03-02");
        QCOMPARE(Uris(), QStringList{QStringLiteral("/a")});
        List().selectRow(0);
        Window().mCopyClick();
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("2026-03-02 00:30:00+08:00 /a"));

        Item("mLocalTime").trigger(); // the search is read again in UTC
        QCOMPARE(Uris(), QStringList{});
        Item("mLocalTime").trigger();
        FWindow.reset();
        QVERIFY(StartWindow());
        Open(log);
        QVERIFY(Item("mLocalTime").isChecked());
        QCOMPARE(cell(1, 2), QStringLiteral("23:59:59"));
        Item("mLocalTime").trigger(); // the next test starts in UTC again
    }
};

QTEST_MAIN(PopupMenuTest)
#include "PopupMenuTest.moc"
