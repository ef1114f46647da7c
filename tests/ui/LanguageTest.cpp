// SPDX-License-Identifier: MIT
// The window's languages: English leaves no Chinese text in the window, its panel or the dialogs
// it opens; Chinese comes back word for word; the choice is kept and the start's is chosen.
#include "AboutDialog.h"
#include "FilterDialog.h"
#include "Translations.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>

namespace {

// Han characters, CJK punctuation (、。“”) and the full-width forms (：，（）).
bool HasChinese(const QString& Text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return Text.contains(chinese);
}

// The language menu names each language in itself, in any language.
bool InLanguageMenu(const QObject* Object)
{
    for (; Object != nullptr; Object = Object->parent())
        if (Object->objectName() == QLatin1String("mLanguage"))
            return true;
    return false;
}

// Every text a user reads in Root and below it, each with the object that shows it.
QStringList TextsOf(const QObject& Root)
{
    QStringList texts;
    const auto add = [&](const QObject* Object, const QString& Text) {
        if (!Text.isEmpty() && !InLanguageMenu(Object))
            texts << Object->objectName() + QLatin1Char('|') + Text;
    };
    QList<QObject*> objects = Root.findChildren<QObject*>();
    objects.prepend(const_cast<QObject*>(&Root));
    for (const QObject* object : objects) {
        if (const auto* action = qobject_cast<const QAction*>(object)) {
            add(action, action->text());
            add(action, action->iconText());
            add(action, action->toolTip());
        }
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget == nullptr)
            continue;
        add(widget, widget->toolTip());
        if (widget->isWindow() || qobject_cast<const QDockWidget*>(widget) != nullptr)
            add(widget, widget->windowTitle());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group, group->title());
        if (const auto* menu = qobject_cast<const QMenu*>(widget))
            add(menu, menu->title());
        if (const auto* box = qobject_cast<const QLineEdit*>(widget))
            add(box, box->placeholderText());
        if (const auto* choice = qobject_cast<const QComboBox*>(widget))
            for (int item = 0; item < choice->count(); ++item)
                add(choice, choice->itemText(item));
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int tab = 0; tab < tabs->count(); ++tab)
                add(tabs, tabs->tabText(tab));
        if (const auto* header = qobject_cast<const QHeaderView*>(widget); header != nullptr && header->model() != nullptr)
            for (int section = 0; section < header->count(); ++section)
                add(header, header->model()->headerData(section, header->orientation()).toString());
        if (const auto* chart = qobject_cast<const QChartView*>(widget))
            add(chart, chart->chart()->title());
    }
    return texts;
}

QStringList ChineseIn(const QStringList& Texts)
{
    QStringList chinese;
    for (const QString& text : Texts)
        if (HasChinese(text))
            chinese << text;
    return chinese;
}

} // namespace

class LanguageTest : public TWindowTest {
    Q_OBJECT

    void Choose(const char* Item)
    {
        Child<QAction>(Window(), Item)->trigger();
        QCoreApplication::processEvents(); // the change reaches every window as a posted event
    }

    // Runs Check on the modal dialog that Open shows, and closes it.
    template <typename TDialog>
    QStringList TextsOfModal(const std::function<void()>& Open)
    {
        QStringList texts;
        QTimer reader;
        connect(&reader, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                texts = TextsOf(*dialog);
                dialog->reject();
            }
        });
        reader.start(0);
        Open();
        return texts;
    }

    // Two files, every record shown, the statistics counted, a row current and its menu made,
    // a search warning under the box: each kind of text the window words.
    void ShowEverything()
    {
        Window().OpenFiles({FileWith(SmallLog, "u_ex160301.log"), FileWith(SmallLog, "u_ex160302.log")});
        Child<QCheckBox>(Window(), "chkHideImage")->click();
        Search(QStringLiteral("-cookie:x")); // no file logs cookies
        Child<QAction>(Window(), "mViewStats")->trigger();
        QTRY_COMPARE(Child<QLabel>(Window(), "lblStatsShown")->text(), QStringLiteral("8 / 8"));
        Window().lstLogSelectItem(0, true);
        Window().mnuPopPopup();
    }

private slots:
    void initTestCase() { SetWindowLanguage(TWindowLanguage::Chinese); }
    void init()
    {
        QFile::remove(FSettings.SettingsFile());
        QVERIFY(StartWindow(QSize(1400, 900)));
    }
    void cleanup()
    {
        EndWindow();
        SetWindowLanguage(TWindowLanguage::Chinese);
    }

    // English reaches every text at once, and Chinese comes back exactly as it was.
    void EnglishLeavesNoChineseAndChineseComesBackAsItWas()
    {
        ShowEverything();
        const QStringList chinese = TextsOf(Window());
        QVERIFY(!ChineseIn(chinese).isEmpty());
        QVERIFY(Child<QAction>(Window(), "mLanguage_zh")->isChecked());

        Choose("mLanguage_en");
        QCOMPARE(WindowLanguage(), TWindowLanguage::English);
        QVERIFY(Child<QAction>(Window(), "mLanguage_en")->isChecked());
        QVERIFY(!Child<QAction>(Window(), "mLanguage_zh")->isChecked());
        const QStringList english = TextsOf(Window());
        QCOMPARE(ChineseIn(english), QStringList());
        QCOMPARE(Window().StatusPanelText(0), QStringLiteral("Files: 2 files"));
        QCOMPARE(Window().StatusPanelText(1), QStringLiteral("Total: 8"));
        QCOMPARE(Window().windowTitle(), QStringLiteral("2 files - Pelorin Varnesk"));
        QCOMPARE(Rows().headerData(14, Qt::Horizontal).toString(), QStringLiteral("Time (ms)"));
        // The row menu made afresh says its values in English too.
        Window().mnuPopPopup();
        QCOMPARE(Child<QAction>(Window(), "mFilter_Uri")->text(), QStringLiteral("Filter: uri = /index.html"));
        QCOMPARE(Child<QAction>(Window(), "mExclude_Uri")->text(), QStringLiteral("Exclude: uri = /index.html"));

        Choose("mLanguage_zh");
        QCOMPARE(TextsOf(Window()), chinese);
    }

    // The Chinese captions stay column names in the search box in English.
    void ChineseCaptionsStillNameColumnsInEnglish()
    {
        Choose("mLanguage_en");
        Open(FileWith("#Fields: date time cs-uri-stem time-taken\n"
                      "2026-03-01 10:00:00 /fast 5\n2026-03-01 10:00:01 /slow 900\n"));
        Search(QStringLiteral("耗时(毫秒):>100"));
        QCOMPARE(Column(4), Texts({"/slow"}));
        QVERIFY(Child<QLabel>(Window(), "lblSearchMessage")->isHidden());
        // A search that cannot run says why in English.
        Search(QStringLiteral("status:abc"));
        const QString why = Child<QLabel>(Window(), "lblSearchMessage")->text();
        QVERIFY2(!why.isEmpty() && !HasChinese(why), qPrintable(why));
    }

    // The About and filter dialogs, the open and export dialogs and the load-failure message
    // speak English too, Qt's own buttons included.
    void DialogsSpeakEnglish()
    {
        Choose("mLanguage_en");
        TfrmAbout about(&Window());
        QCOMPARE(ChineseIn(TextsOf(about)), QStringList());
        TfrmFilter filter(&Window());
        QCOMPARE(ChineseIn(TextsOf(filter)), QStringList());

        const QStringList open = TextsOfModal<QFileDialog>([&] { Window().btnOpenClick(); });
        QVERIFY(open.contains(QStringLiteral("dlgOpen|Open Log Files")));
        QCOMPARE(ChineseIn(open), QStringList());

        const QString missing = FileWith("x") + QStringLiteral(".gone");
        const QString message = MessageOf([&] { Window().OpenFile(missing); });
        QCOMPARE(message, QStringLiteral("Cannot read the log file: %1\nThe file does not exist").arg(missing));

        Open(FileWith(SmallLog));
        const QStringList exported = TextsOfModal<QFileDialog>([&] { Child<QAction>(Window(), "mExport")->trigger(); });
        QVERIFY(!exported.isEmpty());
        QCOMPARE(ChineseIn(exported), QStringList());
    }

    // The core's messages, worded in Chinese there, reach an English window in English, the
    // path or the line kept.
    void TheCoresMessagesAreWordedInEnglish()
    {
        Choose("mLanguage_en");
        const QString header = MessageOf([&] { Open(FileWith("#Fields:   \n")); });
        QCOMPARE(header, QStringLiteral("Cannot read the log header: #Fields:   "));

        Open(FileWith(SmallLog));
        const QString folder = FileWith("x") + QStringLiteral(".gone");
        Window().SetExportChooser([&]() -> std::optional<QString> { return folder + QStringLiteral("/rows.csv"); });
        const QString failed = MessageOf([&] { Child<QAction>(Window(), "mExport")->trigger(); });
        QVERIFY2(failed.startsWith(QStringLiteral("Cannot create the export file in this folder: %1/rows.csv\n").arg(folder)),
                 qPrintable(failed));
    }

    // The choice is kept; at start the command line wins over PELORIN_LANG, which wins over it.
    void TheChoiceIsKeptAndTheStartOrderHolds()
    {
        ::unsetenv("PELORIN_LANG");
        QCOMPARE(StartLanguage(std::nullopt), TWindowLanguage::Chinese);
        Choose("mLanguage_en");
        QCOMPARE(QSettings(FSettings.SettingsFile(), QSettings::IniFormat).value(QStringLiteral("Window/Language")),
                 QVariant(QStringLiteral("en")));
        QCOMPARE(StartLanguage(std::nullopt), TWindowLanguage::English);
        ::setenv("PELORIN_LANG", "zh", 1);
        QCOMPARE(StartLanguage(std::nullopt), TWindowLanguage::Chinese);
        QCOMPARE(StartLanguage(TWindowLanguage::English), TWindowLanguage::English);
        ::setenv("PELORIN_LANG", "klingon", 1); // not a language: the saved choice holds
        QCOMPARE(StartLanguage(std::nullopt), TWindowLanguage::English);
        ::unsetenv("PELORIN_LANG");
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
