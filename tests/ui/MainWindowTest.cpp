// SPDX-License-Identifier: MIT
// The main window as it opens, its list of records, and what it keeps between runs.
#include "LogListView.h"
#include "UiTestSupport.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <cstdlib>

namespace {

// Whether Pixels holds pure red, the colour of a failed status.
bool HasRed(const QImage& Pixels)
{
    // Only an exact match counts: a glyph edge blended with the background is not pure red, so at
    // least one pixel must be fully covered. An image without pixels gives false.
    for (int y = 0; y < Pixels.height(); ++y)
        for (int x = 0; x < Pixels.width(); ++x)
            if (Pixels.pixelColor(x, y) == QColor(255, 0, 0))
                return true;
    return false;
}

} // namespace

// Notes the value of a progress bar each time it is painted.
class TPaintedValues : public QObject {
public:
    // The filter takes no ownership of the bar. Qt drops a filter when its object is destroyed, so
    // this one may go before the bar does.
    explicit TPaintedValues(QProgressBar* Bar) : FBar(Bar) { Bar->installEventFilter(this); }
    QList<int> Values;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // An event filter sees the paint event before the bar handles it, so the value noted is
        // the one about to be drawn.
        if (Watched == FBar && Event->type() == QEvent::Paint)
            Values << FBar->value();
        // False passes the event on; true would swallow it and the bar would never be painted.
        return false;
    }

private:
    QProgressBar* FBar;
};

// Drives real windows by object name. Each test builds its own window after init has removed the
// settings file, so no test depends on another's order; the tests of kept settings write the file,
// or let a first window write it, before they build the window they check.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // One object for the whole run, so the file a test reads or writes itself is the one its
    // windows use.
    TTestSettings FModules;

    // Draws one cell of row Row through the window's drawing handler.
    QImage DrawCell(const TfrmMain& Window, int Row, int SubItem)
    {
        // A white ground without alpha: red found in the image can only have come from the
        // handler.
        QImage image(120, 18, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // No view prepares this option, so the palette, the font and its metrics are filled in by
        // hand from the window.
        QStyleOptionViewItem state;
        state.palette = Window.palette();
        state.font = Window.font();
        state.fontMetrics = QFontMetrics(state.font);
        Window.lstLogDrawSubItem(&painter, Row, SubItem, image.rect(), state);
        return image;
    }

private slots:
    // Runs before each test. A missing file makes remove return false, which is ignored, so the
    // first test starts the same way as the others.
    void init() { QFile::remove(FModules.SettingsFile()); }

    void OpensInItsInitialState()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Pelorin Varnesk"));

        for (const char* name : {"btnOpen", "btnAbout", "btnQuit"})
            QVERIFY2(Child<QPushButton>(window, name)->isVisible(), name);
        auto* filter = Child<QPushButton>(window, "btnFilter");
        auto* about = Child<QPushButton>(window, "btnAbout");
        QCOMPARE(Child<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开"));
        QCOMPARE(about->text(), QStringLiteral("关于"));
        QCOMPARE(Child<QPushButton>(window, "btnQuit")->text(), QStringLiteral("退出"));
        // The filter button lies under the About button, which covers it whole.
        QVERIFY(about->geometry().contains(filter->geometry()));
        // childAt gives the topmost visible child at a point in the parent's coordinates, so
        // getting the About button here proves the stacking order, which the rectangles alone do
        // not.
        QCOMPARE(filter->parentWidget()->childAt(filter->geometry().center()), about);

        QVERIFY(Child<QCheckBox>(window, "chkHideImage")->isChecked());
        QVERIFY(!Child<QCheckBox>(window, "chkOnlySpider")->isChecked());
        QVERIFY(!Child<QCheckBox>(window, "chkHideSpider")->isChecked());
        QCOMPARE(Child<QCheckBox>(window, "chkHideImage")->text(), QStringLiteral("不显示图片、JS和CSS"));
        QCOMPARE(Child<QLabel>(window, "lblSearch")->text(), QStringLiteral("智能搜索"));
        QVERIFY(Child<QLineEdit>(window, "edtKeyword")->text().isEmpty());

        // With no file open the first three panels hold their captions alone; the figures come
        // after the colon once a log is read.
        const QStringList panels = {QStringLiteral("文件名："), QStringLiteral("总条数："), QStringLiteral("显示条数："),
                                    QStringLiteral("Varnesk  Pelorin")};
        for (int panel = 0; panel < panels.size(); ++panel)
            QCOMPARE(window.StatusPanelText(panel), panels[panel]);
        QVERIFY(window.StatusPanelText(4).startsWith(QStringLiteral("http")));

        auto* list = Child<TLogListView>(window, "lstLog");
        // Fifteen columns are column 0, kept at width 0, and the fourteen of a record, which
        // therefore start at 1: uri is 4 and the time taken is 14.
        QCOMPARE(list->model()->columnCount(), 15);
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(list->columnWidth(0), 0);
        QCOMPARE(list->columnWidth(4), 200);
        // The space before uri is part of the caption and has to match.
        QCOMPARE(list->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral(" uri"));
        QCOMPARE(list->model()->headerData(14, Qt::Horizontal).toString(), QStringLiteral("耗时(毫秒)"));
        QVERIFY(list->hasFocus());
        QVERIFY(!Child<QWidget>(window, "pnlLoading")->isVisible());
        QVERIFY(!Child<QProgressBar>(window, "ProgressBar1")->isVisible());
        // -1 stands for no current record, since 0 is a valid record number.
        QCOMPARE(window.View().CurrentRecord(), -1);

        QStringList menus;
        // Hidden menus are passed over, so only what the user sees on the menu bar is compared, in
        // its order.
        for (QAction* action : window.menuBar()->actions())
            if (action->isVisible())
                menus << action->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("查看(&V)"),
                                     QStringLiteral("语言 / Language"), QStringLiteral("帮助(&H)")}));
    }

    void TheLoadingPanelSaysSoInRed()
    {
        TTestWindow window;
        window.show();
        auto* panel = Child<QWidget>(window, "pnlLoading");
        panel->show();
        QCOMPARE(panel->geometry(), QRect(16, 72, 104, 104));
        auto* label = Child<QLabel>(window, "lblLoading");
        QCOMPARE(label->text(), QStringLiteral("正在\n载入"));
        QVERIFY(PaintsColour(*label, QColor(255, 0, 0)));
    }

    void TabGoesFromTheListThroughTheToolBar()
    {
        TTestWindow window;
        window.show();
        // Keyboard focus goes only to an active window; without the wait focusWidget() could be
        // null and the key would have no receiver.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList order;
        QWidget* widget = Child<QWidget>(window, "lstLog");
        widget->setFocus();
        for (int step = 0; step < 8; ++step) {
            // Each Tab goes to the widget that has the focus now, so one step starts where the
            // last one landed. The name is noted after the key, which is why the list, the
            // starting point, is not in the order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("btnOpen"), QStringLiteral("btnFilter"), QStringLiteral("btnAbout"),
                                     QStringLiteral("btnQuit"), QStringLiteral("chkHideImage"),
                                     QStringLiteral("chkOnlySpider"), QStringLiteral("chkHideSpider"),
                                     QStringLiteral("edtKeyword")}));
    }

    void TimerTicksStepTheBarAndWrapAt100()
    {
        TTestWindow window;
        auto* bar = Child<QProgressBar>(window, "ProgressBar1");
        bar->setValue(90);
        // The handler is called directly, so the test needs no second of waiting. A tick adds 5:
        // 90 becomes 95, and the next, which would reach 100, gives 0 instead.
        window.tmrLoadingTimer();
        QCOMPARE(bar->value(), 95);
        window.tmrLoadingTimer();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(Child<QTimer>(window, "tmrLoading")->interval(), 1000);
        QVERIFY(!Child<QTimer>(window, "tmrLoading")->isActive());
    }

    // Nothing in the loop returns to the event loop, so a paint that was merely scheduled would
    // not be seen, and several would merge into one. The test passes only if each tick paints the
    // bar at once.
    void EveryProgressValueIsPainted()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = Child<QProgressBar>(window, "ProgressBar1");
        bar->show();
        const TPaintedValues painted(bar);
        QList<int> expected;
        // Nineteen ticks from 0 give 5 to 95; a twentieth would wrap back to 0.
        for (int tick = 1; tick < 20; ++tick) {
            window.tmrLoadingTimer();
            expected << tick * 5;
        }
        QCOMPARE(painted.Values, expected);
    }

    void WideningMovesOnlyTheSearchFrameAndTheBar()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* frame = Child<QGroupBox>(window, "grpSearch");
        auto* bar = Child<QProgressBar>(window, "ProgressBar1");
        auto* keyword = Child<QLineEdit>(window, "edtKeyword");
        QCOMPARE(frame->geometry(), QRect(227, 1, 716, 34));
        QCOMPARE(bar->geometry(), QRect(958, 12, 48, 17));
        const QRect keywordPlace = keyword->geometry();
        window.resize(window.width() + 100, window.height());
        // The new layout may arrive only after the window system has answered the resize, hence
        // the retry. The 100 extra pixels go to the frame, 716 to 816, and push the bar from 958
        // to 1058.
        QTRY_COMPARE(frame->width(), 816);
        QCOMPARE(bar->x(), 1058);
        QCOMPARE(keyword->geometry(), keywordPlace);
        QCOMPARE(Child<QPushButton>(window, "btnQuit")->geometry(), QRect(152, 8, 60, 25));
    }

    // At every width down to the narrowest the window allows, which fits a screen 1024 pixels
    // wide, the tool bar's controls lie side by side: the progress bar of a walk never covers
    // the follow and statistics buttons, whose captions and the statistics tip stay as they are
    // after a toggle.
    void TheToolBarFitsA1024PixelScreenAndNothingCoversTheStatsButton()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.minimumSizeHint().width() <= 1024, qPrintable(QString::number(window.minimumSizeHint().width())));
        auto* frame = Child<QGroupBox>(window, "grpSearch");
        auto* keyword = Child<QLineEdit>(window, "edtKeyword");
        auto* search = Child<QToolButton>(window, "btnSearch");
        auto* bar = Child<QProgressBar>(window, "ProgressBar1");
        auto* stats = Child<QToolButton>(window, "btnStats");
        auto* follow = Child<QToolButton>(window, "btnFollow");
        // The bar is hidden until a walk needs it; shown here, it is laid out as it would be
        // during one.
        bar->show();
        for (const int width : {window.minimumSizeHint().width(), 1024, 1134, 1600}) {
            window.resize(width, window.height());
            // Waits for the resize to take effect before any geometry is read; the places below
            // would otherwise still be those of the previous width.
            QTRY_COMPARE(window.width(), std::max(width, window.minimumSizeHint().width()));
            const QRect barPlace = bar->geometry();
            const QRect statsPlace = stats->geometry();
            QVERIFY2(keyword->geometry().right() < search->geometry().left(), qPrintable(QString::number(width)));
            // Compared with the frame's width, not its right edge, because a child's geometry
            // counts from its parent's corner.
            QVERIFY(search->geometry().right() < frame->width());
            // QRect::right() is the last pixel inside, left + width - 1, so a strict comparison
            // means that not even one pixel is shared.
            QVERIFY(frame->geometry().right() < barPlace.left());
            QVERIFY(barPlace.right() < follow->geometry().left());
            QVERIFY(follow->geometry().right() < statsPlace.left());
            // At least the size hint, so the caption is not cut off.
            QVERIFY(follow->width() >= follow->sizeHint().width());
            QVERIFY(statsPlace.right() < window.width());
        }
        QAction* toggle = Child<QAction>(window, "mViewStats");
        // Two triggers bring the panel back to its first state; what is checked is that the
        // caption and tip were not reworded on the way.
        toggle->trigger();
        toggle->trigger();
        QCOMPARE(stats->text(), QStringLiteral("统计"));
        QCOMPARE(stats->toolTip(), QStringLiteral("显示或隐藏统计面板"));
        Child<QAction>(window, "mFollow")->toggle();
        Child<QAction>(window, "mFollow")->toggle();
        QCOMPARE(follow->text(), QStringLiteral("跟踪"));
    }

    // A status that failed shows red, and on a selected row a red that its selection does not
    // swallow: light on a dark selection, dark on a light one.
    void ARedStatusStaysReadableOnASelectedRow()
    {
        TTestWindow window;
        window.Show(SmallLog); // record 1 is a 304
        // A dark, a middling and a light selection. Their lightness decides what can pass below:
        // the first has 64, so the text must exceed 154; the second has 123, so it must be over
        // 213 or under 33.
        for (const QColor& selection : {QColor(0, 0, 128), QColor(48, 140, 198), QColor(200, 220, 255)}) {
            QImage image(120, 18, QImage::Format_RGB32);
            image.fill(selection);
            QPainter painter(&image);
            QStyleOptionViewItem state;
            state.palette = window.palette();
            state.palette.setColor(QPalette::Highlight, selection);
            // Both the flag and the Highlight colour are set, as a view would do for a selected
            // row.
            state.state |= QStyle::State_Selected;
            state.font = window.font();
            state.fontMetrics = QFontMetrics(state.font);
            window.lstLogDrawSubItem(&painter, 1, colStatus, image.rect(), state);
            // Painting has to end before the pixels are read.
            painter.end();
            // The text's strongest pixel against the selection behind it.
            QColor text = selection;
            // Smoothed glyph edges are mixtures of text and ground, so the pixel farthest in
            // lightness from the selection is taken as the text's colour. If nothing was drawn it
            // stays the selection itself, with a difference of 0, and the next check fails.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (std::abs(image.pixelColor(x, y).lightness() - selection.lightness()) >
                        std::abs(text.lightness() - selection.lightness()))
                        text = image.pixelColor(x, y);
            QVERIFY2(std::abs(text.lightness() - selection.lightness()) > 90,
                     qPrintable(text.name() + QStringLiteral(" on ") + selection.name()));
            // White or grey text would pass the contrast check but has no surplus of red over
            // green.
            QVERIFY2(text.red() > text.green() + 40, qPrintable(text.name())); // and still red
        }
    }

    // The status bar is the window's own: a docked statistics panel stands above it.
    void TheStatusBarStaysBelowTheStatisticsPanel()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Child<QAction>(window, "mViewStats")->trigger();
        auto* panel = Child<QWidget>(window, "dckStats");
        QTRY_VERIFY(panel->isVisible());
        auto* bar = Child<QStatusBar>(window, "StatusBar1");
        // QRect::bottom() is the last row inside, so a bar directly under the panel has a top one
        // greater.
        QVERIFY(bar->geometry().top() >= panel->geometry().bottom());
        QCOMPARE(bar->geometry().bottom(), window.rect().bottom());
    }

    // An empty window says how to begin; a log's rows take the place of the words.
    void AnEmptyWindowSaysHowToBegin()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* hint = Child<QLabel>(window, "lblStart");
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(QStringLiteral("Ctrl+O")));
        QVERIFY(hint->text().contains(QStringLiteral("最近打开")));
        window.Show(SmallLog);
        QVERIFY(!hint->isVisible());
        // Closing the log has to bring the hint back, not just leave an empty list.
        window.mCloseClick();
        QVERIFY(hint->isVisible());
    }

    void RowsShowTheRecordsTheViewNames()
    {
        TTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = Child<TLogListView>(window, "lstLog");
        // The tester checks the model's rules at each change it signals and fails the test on a
        // breach. It is made before the log is shown so that the loading and the sort are watched
        // too.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        window.Show(SmallLog);
        // The sort changes which record a row names, not the records: row 2 now shows record 3,
        // whose status is the 2000 checked below.
        window.View().Sort(colUriStem, false); // /a&b /index /login /logo: records 2 0 3 1
        QCOMPARE(list->model()->rowCount(), 4);
        // Row r shows the record the view names for it, column c record column c - 1.
        const QAbstractItemModel& model = *list->model();
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("/a&b.html"));
        QCOMPARE(model.index(0, 4).data(Qt::ToolTipRole).toString(), QStringLiteral("/a&b.html"));
        QCOMPARE(model.index(3, 4).data().toString(), QStringLiteral("/logo.png"));
        QCOMPARE(model.index(2, 7).data().toString(), QStringLiteral("2000"));
        QCOMPARE(model.index(2, 0).data().toString(), QString());
        QCOMPARE(window.lstLogVMGetItemInfo(1, 1), QStringLiteral("2026-03-01"));

        // Statuses other than exactly 200 are drawn red; other columns never are.
        QVERIFY(HasRed(DrawCell(window, 3, colStatus)));   // 304
        // 2000 begins with 200, so this tells a comparison of the whole status from one of its
        // start.
        QVERIFY(HasRed(DrawCell(window, 2, colStatus)));   // 2000
        QVERIFY(!HasRed(DrawCell(window, 3, colUriStem)));
        QVERIFY(!HasRed(DrawCell(window, 1, colStatus)));  // 200

        // Selecting a row makes its record current; no selection, none.
        list->selectRow(1);
        // The current record is a record number, not a row: after the sort row 1 holds record 0,
        // and row 2 record 3.
        QCOMPARE(window.View().CurrentRecord(), 0);
        list->selectRow(2);
        QCOMPARE(window.View().CurrentRecord(), 3);
        // clearSelection leaves the list's current index in place, so the -1 shows that the
        // current record follows the selection.
        list->clearSelection();
        QCOMPARE(window.View().CurrentRecord(), -1);
    }

    void TypingSearchesTheSortColumn()
    {
        TTestWindow window;
        window.Show(SmallLog);
        auto* list = Child<TLogListView>(window, "lstLog");
        // Setting the indicator emits the same signal as a click on the header, so the sort runs
        // without a shown window.
        list->horizontalHeader()->setSortIndicator(4, Qt::AscendingOrder); // sorts: /a&b /index /login /logo
        list->keyboardSearch(QStringLiteral("/L"));
        // Both /login and /logo begin with the typed text; the first of them in sorted order is
        // row 2.
        QCOMPARE(list->currentIndex().row(), 2); // /login.aspx, letters without case
        QCOMPARE(window.View().CurrentRecord(), 3);
    }

    void SortIndicatorAndSettingsCarryOver()
    {
        {
            // The inner block destroys this window before the file is read, so whatever it saves
            // up to its end is there.
            TTestWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* list = Child<TLogListView>(window, "lstLog");
            QHeaderView* header = list->horizontalHeader();
            // 20 pixels into the section keeps the click off its edge, where a press would start a
            // resize instead of a sort.
            const QPoint uri(header->sectionViewportPosition(4) + 20, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, uri);
            QCOMPARE(header->sortIndicatorSection(), 4);
            QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, uri);
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
            list->setColumnWidth(5, 33);
        }
        QSettings saved(FModules.SettingsFile(), QSettings::IniFormat);
        // The second click reversed the order, so the column is saved with Ascending false.
        QCOMPARE(saved.value(QStringLiteral("Sort/SortCol")).toInt(), 4);
        QCOMPARE(saved.value(QStringLiteral("Sort/Ascending")).toBool(), false);
        QCOMPARE(saved.value(QStringLiteral("Columns/Order")).toString(),
                 QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14"));

        // A second window on the same file stands for the next run.
        TTestWindow again;
        auto* list = Child<TLogListView>(again, "lstLog");
        QCOMPARE(list->horizontalHeader()->sortIndicatorSection(), 4);
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(list->columnWidth(5), 200); // widths are not kept
    }

    void SettingsOutOfRangeFallBack()
    {
        {
            // The block ends before the window is built: QSettings writes its changes out at the
            // latest when it is destroyed, and the window must find them.
            QSettings settings(FModules.SettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Sort/SortCol"), 99);
            settings.setValue(QStringLiteral("Columns/Order"), QStringLiteral("3,1,2"));
            settings.setValue(QStringLiteral("ViewStyle/ViewStyle"), QStringLiteral("nonsense"));
        }
        TTestWindow window;
        auto* header = Child<TLogListView>(window, "lstLog")->horizontalHeader();
        // 99 lies beyond the last column and comes back as that column, 14.
        QCOMPARE(header->sortIndicatorSection(), 14);
        // No direction was saved, so the order is the default one, ascending.
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(header->logicalIndex(0), 0); // an incomplete order gives the designed one
        QCOMPARE(header->logicalIndex(3), 3);
    }

    void SavedColumnOrderIsRestored()
    {
        {
            QSettings settings(FModules.SettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Columns/Order"), QStringLiteral("0,2,1,3,4,5,6,7,8,9,10,11,12,13,14"));
        }
        TTestWindow window;
        auto* header = Child<TLogListView>(window, "lstLog")->horizontalHeader();
        // The saved list gives the column for each place from the left: "0,2,1" puts column 2 at
        // place 1 and column 1 at place 2. logicalIndex goes the same way, from place to column.
        QCOMPARE(header->logicalIndex(1), 2);
        QCOMPARE(header->logicalIndex(2), 1);
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
