// SPDX-License-Identifier: MIT
// The About and filter dialogs: made for one showing, modal, and closed only as intended.
#include "AboutDialog.h"
#include "AppSettings.h"
#include "Application.h"
#include "FilterDialog.h"
#include "Translations.h"
#include "UiTestSupport.h"
#include "base/Version.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>

// Receives the addresses the dialogs hand to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT

public:
    // Addresses stay in the order they arrive, repeats included, so a test can compare a whole
    // sequence of clicks at once.
    QList<QUrl> Opened;

public slots:
    // QDesktopServices finds this slot at run time by the string "Open", so a rename here compiles
    // but breaks the handler registered in AboutLinksOpenTheirOwnText.
    void Open(const QUrl& Url) { Opened << Url; }
};

// Tests that go through a window's command use WithModal, because such a call returns only after
// its dialog closes; the others build a TfrmAbout directly and inspect it without a modal loop.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    TTestSettings FModules;

    // Runs Check on the modal dialog that Open shows, once it is up.
    template <typename TDialog, typename TCheck>
    void WithModal(const std::function<void()>& Open, TCheck Check)
    {
        // A failed QVERIFY inside the lambda leaves only the lambda, so this flag tells the outer
        // function whether Check was reached.
        bool checked = false;
        // Queued before Open, which blocks in the dialog's own event loop; that loop is what fires
        // the timer. Started after Open, it would find the dialog already gone.
        QTimer::singleShot(0, this, [&] {
            // The cast gives null both when no modal dialog is up and when it is of another type,
            // so either case fails the test.
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            Check(*dialog);
            checked = true;
            // A dialog left open would keep Open from returning. This also covers a Check that
            // stopped early on a failed assertion; one that closed the dialog itself is left
            // alone.
            if (dialog->isVisible())
                dialog->close();
        });
        Open();
        QVERIFY(checked);
    }

private slots:
    // Runs once before the first test, since the Cancel button's caption checked below comes from
    // Qt's own translations.
    void initTestCase() { QVERIFY(InstallQtTranslations()); }

    // The open dialog speaks Chinese, and its all-files choice lists names without a dot.
    void TheOpenDialogListsEveryFileInChinese()
    {
        TTempFile noDot("x", "access");
        TTestWindow window;
        window.show();
        WithModal<QFileDialog>([&] { window.btnOpenClick(); }, [&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("打开日志文件"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QVERIFY(buttons != nullptr);
            QVERIFY(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
            dialog.setDirectory(QString::fromStdString(noDot.Folder().string()));
            // The all-files choice is taken to be the last filter, so a filter added after it
            // would change what this test selects.
            dialog.selectNameFilter(dialog.nameFilters().last());
            auto* files = dialog.findChild<QListView*>(QStringLiteral("listView"));
            QVERIFY(files != nullptr);
            // The root index is read afresh on each call, because the rows under it arrive after
            // the directory has changed.
            const auto listed = [&] {
                const QModelIndex root = files->rootIndex();
                for (int row = 0; row < files->model()->rowCount(root); ++row)
                    if (files->model()->index(row, 0, root).data().toString() == QStringLiteral("access"))
                        return true;
                return false;
            };
            // The file dialog's model reads folders in the background, so the list is polled
            // rather than checked once.
            QTRY_VERIFY(listed());
            dialog.reject();
        });
    }

    // In either language, every label of the About box, the status bar and the tool bar shows
    // its whole text in the fonts the window uses, and so does every tool-bar button and box.
    void EveryLabelHoldsItsText_data()
    {
        QTest::addColumn<TWindowLanguage>("language");
        QTest::newRow("Chinese") << TWindowLanguage::Chinese;
        QTest::newRow("English") << TWindowLanguage::English;
    }

    void EveryLabelHoldsItsText()
    {
        QFETCH(TWindowLanguage, language);
        // Set before the window and the About box are built, so both are measured in this row's
        // language.
        SetWindowLanguage(language);
        // Restores Chinese even when an assertion returns early, as other tests compare Chinese
        // titles. Declared before the window and the box, it runs after both are destroyed.
        const auto restored = qScopeGuard([] { SetWindowLanguage(TWindowLanguage::Chinese); });
        TTestWindow window;
        window.show();
        QCoreApplication::processEvents();
        TfrmAbout about;
        about.show();
        QList<QLabel*> labels = about.findChildren<QLabel*>();
        labels += Child<QStatusBar>(window, "StatusBar1")->findChildren<QLabel*>();
        // The tool bar's labels are as low as designed, lower than their font: their width counts.
        const QList<QLabel*> widthOnly = {Child<QLabel>(window, "lblSearch"), Child<QLabel>(window, "lblLoading")};
        for (QLabel* label : labels + widthOnly) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            // Without the wrap flag a wrapping label would be measured as one long line and fail
            // on width.
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            // The result may exceed the room passed in: unwrapped text 120 pixels wide in a room
            // of 100 gives a width of 120, which the next check rejects.
            const QRect needed = QFontMetrics(label->font()).boundingRect(room, flags, label->text());
            QVERIFY2(needed.width() <= room.width() && (needed.height() <= room.height() || widthOnly.contains(label)),
                     qPrintable(QStringLiteral("%1: needs %2x%3, has %4x%5")
                                    .arg(label->objectName()).arg(needed.width()).arg(needed.height())
                                    .arg(room.width()).arg(room.height())));
        }
        // Comparing the pointers visits each pair once and never a label with itself: four labels
        // give six pairs.
        for (QLabel* one : about.findChildren<QLabel*>())
            for (QLabel* other : about.findChildren<QLabel*>())
                if (one < other && !one->text().isEmpty() && !other->text().isEmpty())
                    QVERIFY2(!one->geometry().intersects(other->geometry()),
                             qPrintable(one->objectName() + QLatin1Char(' ') + other->objectName()));
        // A push button needs its picture and its text within its frame (its size hint asks for
        // a width of its own); a box or a tool button its size hint.
        for (QAbstractButton* button : Child<QWidget>(window, "pnlToolBar")->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty())
                continue;
            // For a push button with text 30 pixels wide and a 16-pixel icon, the need is 30 + 16
            // + 8 = 54.
            const int needed = qobject_cast<QPushButton*>(button) == nullptr
                                   ? button->sizeHint().width()
                                   : button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width() + 8;
            QVERIFY2(needed <= button->width(), qPrintable(QStringLiteral("%1: needs %2, has %3")
                                                               .arg(button->objectName()).arg(needed).arg(button->width())));
        }
    }

    void AboutShowsTheVersionOnceAndClosesOnEnterNotEsc()
    {
        TTestWindow window;
        window.show();
        // The second round shows that closing the box leaves the command able to open a new one.
        for (int opening = 0; opening < 2; ++opening) {
            WithModal<TfrmAbout>([&] { window.btnAboutClick(); }, [&](TfrmAbout& about) {
                QVERIFY(about.isModal());
                QCOMPARE(about.parent(), &window);
                QCOMPARE(about.windowTitle(), QStringLiteral("关于 Pelorin"));
                // The version is project()'s: 1.0 as the About box always said.
                QCOMPARE(Child<QLabel>(about, "lblSoftName")->text(),
                         QStringLiteral("Pelorin  ") + QString::fromLatin1(PelorinVersion));
                QCOMPARE(about.size(), QSize(506, 290));
                // A plain QDialog closes on Escape, so the box must still be visible after it.
                QTest::keyClick(&about, Qt::Key_Escape);
                QVERIFY(about.isVisible());
                QTest::keyClick(Child<QPushButton>(about, "BitBtn1"), Qt::Key_Return);
                QVERIFY(!about.isVisible());
            });
            // The box is a child of the window, as checked above, so one that was merely hidden
            // would still be found here.
            QVERIFY(window.findChildren<TfrmAbout*>().isEmpty()); // freed once closed
        }
    }

    void AboutLinksOpenTheirOwnText()
    {
        TUrlCatcher catcher;
        // Only https addresses reach the catcher; the handler is global to the program, not tied
        // to this box.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        TfrmAbout about;
        auto* home = Child<QLabel>(about, "lblHomepage");
        auto* site = Child<QLabel>(about, "lblRuxa");
        QTest::mouseClick(home, Qt::LeftButton);
        // A changed text followed by a second click shows that the address is read from the label
        // at click time.
        home->setText(QStringLiteral("https://changed.example/"));
        QTest::mouseClick(home, Qt::LeftButton);
        QTest::mouseClick(site, Qt::LeftButton);
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the handler registered for a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Opened, (QList<QUrl>{QUrl(AppSettings::HomePageUrl()), QUrl(QStringLiteral("https://changed.example/")),
                                              QUrl(AppSettings::RecommendedSiteUrl())}));
    }

    void NamesAreGreenAndLinksBlue()
    {
        TfrmAbout about;
        about.show();
        QVERIFY(PaintsColour(*Child<QLabel>(about, "lblSoftName"), QColor(0, 128, 0)));
        QVERIFY(PaintsColour(*Child<QLabel>(about, "Label5"), QColor(0, 128, 0)));
        QVERIFY(PaintsColour(*Child<QLabel>(about, "lblHomepage"), QColor(0, 0, 255)));
        // The counterpart to the checks above: a label that is no link must not paint in link
        // blue.
        QVERIFY(!PaintsColour(*Child<QLabel>(about, "Label6"), QColor(0, 0, 255)));
    }

    void FilterDialogIsEmptyAndOnlyTheCloseBoxClosesIt()
    {
        TTestWindow window;
        window.show();
        WithModal<TfrmFilter>([&] { window.btnFilterClick(); }, [&](TfrmFilter& filter) {
            QCOMPARE(filter.windowTitle(), QStringLiteral("设置筛选条件"));
            // The search covers nested children too, so there is no button that Return could
            // press.
            QVERIFY(filter.findChildren<QWidget*>().isEmpty());
            QTest::keyClick(&filter, Qt::Key_Escape);
            QTest::keyClick(&filter, Qt::Key_Return);
            QVERIFY(filter.isVisible());
            filter.close(); // the close box
            QVERIFY(!filter.isVisible());
        });
        QVERIFY(window.findChildren<TfrmFilter*>().isEmpty());
    }

    void TheCoveredFilterButtonOpensTheFilterDialogFromTheKeyboard()
    {
        TTestWindow window;
        window.show();
        // Key events depend on focus, and setFocus takes full effect only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* button = Child<QPushButton>(window, "btnFilter");
        button->setFocus();
        // The key click returns only once the dialog has closed. The check is empty because
        // WithModal itself verifies the dialog's type and closes it.
        WithModal<TfrmFilter>([&] { QTest::keyClick(button, Qt::Key_Space); }, [](TfrmFilter&) {});
    }
};

// The moc include after this is needed because the Q_OBJECT classes are defined in this source
// file, not in a header.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
