// SPDX-License-Identifier: MIT
#include "SearchBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStringListModel>

namespace {

// Gives a line edit a search history, completion of column names and a tooltip on the search
// syntax. The constructor loads the stored searches, attaches the completer and installs an event
// filter; after that Up and Down reach Step through eventFilter, while Remember puts a text first
// and writes the list back. FPosition ties these together: -1 is the user's own text, 0 the newest
// search, and both typing and Remember set it back to -1.
const QString HistoryKey = QStringLiteral("Search/History");

// QSettings can be neither copied nor moved, so the object is built directly in the return
// statement.
QSettings AppSettingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"));
}

// The names a term begins with: the short aliases and the moments.
const QStringList ColumnNames = {
    QStringLiteral("after:"),    QStringLiteral("before:"),   QStringLiteral("bytes-in:"), QStringLiteral("bytes-out:"),
    QStringLiteral("cookie:"),   QStringLiteral("date:"),     QStringLiteral("file:"),     QStringLiteral("host:"),
    QStringLiteral("ip:"),       QStringLiteral("method:"),   QStringLiteral("query:"),    QStringLiteral("referer:"),
    QStringLiteral("status:"),   QStringLiteral("taken:"),    QStringLiteral("time:"),     QStringLiteral("ua:"),
    QStringLiteral("uri:"),      QStringLiteral("when:"),
};

// Completes the word under construction, the last of the box, from the column names; the
// words before it stay as typed.
class TColumnCompleter final : public QCompleter {
public:
    TColumnCompleter(QLineEdit* Box) : QCompleter(new QStringListModel(ColumnNames, Box), Box), FBox(Box)
    {
        setCaseSensitivity(Qt::CaseInsensitive);
        setCompletionMode(QCompleter::PopupCompletion);
    }

    // QCompleter matches what this returns against the names: "status:404 -ho" gives "ho", which
    // finds "host:". The control character begins no name and so yields no match, where an empty
    // word would begin them all.
    QStringList splitPath(const QString& Path) const override
    {
        QString word = Path.mid(Path.lastIndexOf(QLatin1Char(' ')) + 1);
        if (word.startsWith(QLatin1Char('-')) || word.startsWith(QLatin1Char('(')))
            word.remove(0, 1);
        // Only a word that is still a name: no completion inside a value.
        if (word.isEmpty() || word.contains(QLatin1Char(':')) || word.contains(QLatin1Char('"')))
            return {QStringLiteral("\x01")};
        return {word};
    }

    // The completed text replaces the whole box, so the earlier words and a leading '-' or '(' are
    // put back: "status:404 -ho" becomes "status:404 -host:".
    QString pathFromIndex(const QModelIndex& Index) const override
    {
        const QString text = FBox->text();
        int start = static_cast<int>(text.lastIndexOf(QLatin1Char(' '))) + 1;
        // After a trailing space, or in an empty box, start equals the size and there is no
        // character to look at.
        if (start < text.size() && (text[start] == QLatin1Char('-') || text[start] == QLatin1Char('(')))
            ++start;
        return text.left(start) + Index.data().toString();
    }

private:
    QLineEdit* FBox;
};

QString HelpText()
{
    return TSearchBox::tr(
        "智能搜索：状态码、日期、时间、请求方法、IP 地址，或任意文字。\n"
        "列条件 列名:值 可以组合（空格 = 并且，OR = 或者，-条件 = 排除，括号分组）：\n"
        "  status:5xx taken:>1000 -ua:bot\n"
        "  ip:10.20.0.0/16 -ua:spider\n"
        "  time:14:00..14:30 uri:/api/\n"
        "  after:\"2026-03-01 14:00\" before:\"2026-03-01 15:00\"\n"
        "  uri:~^/api/v[12]/ OR uri:*.aspx\n"
        "列名：date time method uri query ip status ua cookie host referer bytes-in bytes-out taken file，\n"
        "或 IIS 的字段名、列表的列标题。值中有空格或冒号时加引号；= 为精确值，* 为通配符，~ 为正则表达式。\n"
        "上、下方向键调出最近的搜索。");
}

} // namespace

TSearchBox::TSearchBox(QLineEdit* Box) : QObject(Box), FBox(Box)
{
    FHistory = AppSettingsFile().value(HistoryKey).toStringList().mid(0, Kept);
    Box->setCompleter(new TColumnCompleter(Box));
    Retranslate();
    Box->installEventFilter(this);
    // textEdited reports the user's edits but not setText, so Step can fill the box without losing
    // its place.
    connect(Box, &QLineEdit::textEdited, this, [this] { FPosition = -1; });
}

void TSearchBox::Retranslate()
{
    FBox->setToolTip(HelpText());
    FBox->setPlaceholderText(tr("例: status:404 -ua:bot"));
}

void TSearchBox::Remember(const QString& Text)
{
    FPosition = -1;
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return;
    // Removing equal entries first moves a repeated search to the front instead of listing it
    // twice.
    FHistory.removeAll(text);
    FHistory.prepend(text);
    while (FHistory.size() > Kept)
        FHistory.removeLast();
    Save();
}

void TSearchBox::Save() const
{
    QSettings settings = AppSettingsFile();
    settings.setValue(HistoryKey, FHistory);
}

bool TSearchBox::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FBox && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // While the completion popup is open the arrow keys belong to it.
        const bool completing = FBox->completer() != nullptr && FBox->completer()->popup()->isVisible();
        if (!completing && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// Up goes back to older searches, Down forward again to what was being typed.
void TSearchBox::Step(int Direction)
{
    const int next = FPosition + Direction;
    if (next < -1 || next >= FHistory.size())
        return;
    // The typed text is saved on leaving it, so that Down from entry 0 can bring it back.
    if (FPosition == -1)
        FTyped = FBox->text();
    FPosition = next;
    FBox->setText(FPosition == -1 ? FTyped : FHistory[FPosition]);
}
