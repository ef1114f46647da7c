// SPDX-License-Identifier: MIT
// The window's command line: its options, the files it names, and Qt's options passed over.
#include "CommandLine.h"

#include <QTest>

namespace {

// Runs ParseWindowOptions over a table of command lines and compares the options it reads, or its
// usage error. Qt Test calls ReadsOptionsAndFiles_data first to define the columns and rows, then
// ReadsOptionsAndFiles once for each row. Words cuts both the arguments and the expected files at
// blanks, so an empty text means no words, and no argument in the table can contain a blank.
std::vector<std::string> Words(const QString& Text)
{
    std::vector<std::string> words;
    for (const QString& word : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

} // namespace

// Qt Test finds its test functions through the private slots, and the suffix _data ties the table
// to the test of the same name.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Each case: the arguments; then --help, --version, --follow and --lang, and the files
    // named, or false and the usage error.
    void ReadsOptionsAndFiles_data()
    {
        // Names and types here must match the QFETCH lines of the test, which look the columns up
        // at run time.
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("language"); // "", "en" or "zh"
        QTest::addColumn<QString>("files");    // or the error
        // Values go in by the order of the columns, so Language is streamed before Files. It comes
        // last among the parameters only so that it can have a default.
        const auto row = [](const char* Name, const char* Args, bool Valid, bool Help, bool Version, bool Follow,
                            const char* Files, const char* Language = "") {
            QTest::newRow(Name) << QString::fromUtf8(Args) << Valid << Help << Version << Follow
                                << QString::fromUtf8(Language) << QString::fromUtf8(Files);
        };
        row("nothing", "", true, false, false, false, "");
        row("files and folders", "a.log logs/ b.zip", true, false, false, false, "a.log logs/ b.zip");
        row("help among files", "a.log --help", true, true, false, false, "a.log");
        row("-h", "-h", true, true, false, false, "");
        row("version after a file", "a.log --version", true, false, true, false, "a.log");
        row("follow a file", "--follow u_ex261215.log", true, false, false, true, "u_ex261215.log");
        row("follow after a folder", "LogFiles/ --follow", true, false, false, true, "LogFiles/");
        row("after --, options are files", "-- --help -x.log", true, false, false, false, "--help -x.log");
        row("a lone dash is a file", "-", true, false, false, false, "-");
        row("Qt's options are passed over", "-reverse -widgetcount a.log", true, false, false, false, "a.log");
        // In a refused row the last text is the whole error message and is compared exactly, so
        // rewording it in the parser breaks the row.
        row("an unknown option", "a.log --tail", false, false, false, false, "unknown option --tail");
        row("--lang and its word", "--lang en a.log", true, false, false, false, "a.log", "en");
        row("--lang=", "a.log --lang=zh --follow", true, false, false, true, "a.log", "zh");
        row("the last --lang holds", "--lang zh --lang en", true, false, false, false, "", "en");
        // Behind "--" even --lang and its word are files, and the language stays unset.
        row("--lang after --", "-- --lang en", true, false, false, false, "--lang en");
        row("an unknown language", "--lang fr a.log", false, false, false, false, "unknown language fr (en or zh)");
        row("--lang without its word", "a.log --lang", false, false, false, false, "--lang needs a language: en or zh");
    }

    void ReadsOptionsAndFiles()
    {
        QFETCH(QString, args);
        QFETCH(bool, valid);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, follow);
        QFETCH(QString, language);
        QFETCH(QString, files);
        std::string error;
        const std::optional<TWindowOptions> options = ParseWindowOptions(Words(args), error);
        // QCOMPARE leaves the function on a mismatch, so the branch below sees only a refusal that
        // the row expects.
        QCOMPARE(options.has_value(), valid);
        if (!options) {
            QCOMPARE(QString::fromStdString(error), files);
            return;
        }
        QCOMPARE(options->Help, help);
        QCOMPARE(options->Version, version);
        QCOMPARE(options->Follow, follow);
        QCOMPARE(options->Files, Words(files));
        // Without --lang the optional is empty and gives an empty text, which matches the column's
        // default.
        const std::string_view chosen = options->Language ? LanguageName(*options->Language) : std::string_view();
        // A string_view need not end in a zero byte, so its length is passed along.
        QCOMPARE(QString::fromLatin1(chosen.data(), static_cast<qsizetype>(chosen.size())), language);
    }
};

// This main creates no GUI application, so the test runs without a display. The .moc file must be
// included because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
