// SPDX-License-Identifier: MIT
#include "SearchSyntax.h"

#include "SearchError.h"
#include "SearchFields.h"
#include "TextPattern.h"

#include <re2/re2.h>

#include <optional>
#include <utility>

namespace {

// Turns the text of the search box into a tree of nodes and terms, and tells beforehand whether
// the text is such an expression. HasColumnTerm and UnknownColumnName scan the words through
// AnyNamedWord without parsing them. ParseSearchExpression runs a TParser, whose methods share one
// position that only moves forward and append to one expression, children before their parents.
// ColumnTerm reads operator and value and hands the value to the parser of its field kind. Errors
// leave through Fail as an ESearchError, so no half-built expression is returned.
bool IsBlank(char Ch) { return static_cast<unsigned char>(Ch) <= ' '; }

// A name that could be meant as a column: it starts with a letter or a non-ASCII byte.
bool LooksLikeName(std::string_view Run)
{
    // Run must not be empty. Setting bit 0x20 folds capitals onto small letters, so one range test
    // serves both; the 12 of 12:30 fails it and can be read as plain text.
    const auto first = static_cast<unsigned char>(Run.front());
    return ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || first >= 0x80;
}

// The run of bytes at At that a column name may hold, when a colon follows it; empty otherwise.
std::string_view NameBeforeColon(std::string_view Text, std::size_t At)
{
    // For status:404 this gives status, without the colon, so callers step over size + 1 bytes. A
    // quote ends the run, which keeps a colon in quoted text from making a name.
    std::size_t end = At;
    while (end < Text.size() && !IsBlank(Text[end]) && Text[end] != ':' && Text[end] != '"')
        ++end;
    if (end == At || end == Text.size() || Text[end] != ':')
        return {};
    return Text.substr(At, end - At);
}

// A value as typed: its text, and for each byte whether it stood inside quotes.
struct TValue {
    std::string Text;
    // Has exactly one entry per byte of Text; ReadValue appends to both together, and HasWildcard
    // and WildcardPattern depend on it.
    std::vector<bool> Literal;
    // Set by an empty pair of quotes too, which tells a value given as empty from one left out.
    bool Quoted = false;

    // A star counts only outside quotes: a* has a wildcard, "a*" has none.
    bool HasWildcard() const
    {
        for (std::size_t i = 0; i < Text.size(); ++i)
            if (Text[i] == '*' && !Literal[i])
                return true;
        return false;
    }
};

// Gives the operator back as typed, for the message when a column refuses it.
std::string OperatorText(TTermOperator Operator)
{
    switch (Operator) {
    case TTermOperator::None: return "";
    case TTermOperator::Equal: return "=";
    case TTermOperator::Regex: return "~";
    case TTermOperator::Less: return "<";
    case TTermOperator::LessOrEqual: return "<=";
    case TTermOperator::Greater: return ">";
    case TTermOperator::GreaterOrEqual: return ">=";
    }
    return "";
}

// Does not return, and the parser relies on that: the code after a failed check takes the check as
// passed.
[[noreturn]] void Fail(TSearchErrorKind Kind, std::string Subject = {}, std::string Detail = {})
{
    throw ESearchError({Kind, std::move(Subject), std::move(Detail)});
}

// Compiles the pattern just to test it and returns its source. Shown is what the user typed, so an
// error in a wildcard value does not show the pattern made from it.
std::string CheckedPattern(std::string Pattern, const std::string& Shown)
{
    const std::unique_ptr<re2::RE2> compiled = CompilePattern(Pattern);
    if (!compiled->ok())
        Fail(TSearchErrorKind::BadRegex, Shown, CompiledPatternError(*compiled));
    return Pattern;
}

// Recursive descent over the text, lowest precedence first: OR, then AND (blanks or the
// word AND), then NOT and "-", then parentheses and terms.
class TParser {
public:
    explicit TParser(std::string_view Text) : FText(Text) {}

    TSearchExpression Parse()
    {
        FExpression.Root = ParseOr();
        SkipBlanks();
        if (!AtEnd()) // only a ")" stops the top level early
            Fail(TSearchErrorKind::UnmatchedParenthesis, ")");
        // Moves the expression out, so a parser serves for one call.
        return std::move(FExpression);
    }

private:
    bool AtEnd() const { return FAt >= FText.size(); }
    char Peek() const { return FText[FAt]; }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Peek()))
            ++FAt;
    }

    // An operator word stands alone: a blank, a parenthesis or the end follows it.
    bool KeywordHere(std::string_view Word) const
    {
        // Capitals are required, so or is an ordinary word, and ORDER is no operator because a D
        // follows the OR.
        if (FText.substr(FAt, Word.size()) != Word)
            return false;
        const std::size_t after = FAt + Word.size();
        return after == FText.size() || IsBlank(FText[after]) || FText[after] == '(' || FText[after] == ')';
    }

    // Whether a term may start here; blanks skipped.
    bool TermAhead()
    {
        // The blanks stay skipped even when the answer is no, so the caller can look at the next
        // byte directly.
        SkipBlanks();
        return !AtEnd() && Peek() != ')' && !KeywordHere("OR") && !KeywordHere("AND");
    }

    void Enter()
    {
        // Level 32 is accepted and level 33 throws before the recursion goes on. Each caller
        // lowers the depth again once its inner part is read.
        if (++FDepth > MaxSearchNesting)
            Fail(TSearchErrorKind::TooDeep);
    }

    // Returns an index because the vector may move its nodes as it grows, which would break
    // pointers to them.
    std::int32_t AddNode(TSearchNode Node)
    {
        FExpression.Nodes.push_back(std::move(Node));
        return static_cast<std::int32_t>(FExpression.Nodes.size() - 1);
    }

    std::int32_t AddTerm(TSearchTerm Term)
    {
        FExpression.Terms.push_back(std::move(Term));
        return AddNode({TNodeOp::Term, static_cast<std::int32_t>(FExpression.Terms.size() - 1), {}});
    }

    std::int32_t Join(TNodeOp Op, std::vector<std::int32_t> Children)
    {
        // A single child takes the place of its group, so (a) adds no node and And and Or nodes
        // have at least two children. Children must not be empty.
        if (Children.size() == 1)
            return Children.front();
        return AddNode({Op, -1, std::move(Children)});
    }

    std::int32_t ParseOr()
    {
        std::vector<std::int32_t> children;
        for (;;) {
            // The order of the checks picks the message. "a OR" and "a OR )" lack a term after OR,
            // "(" alone is unclosed, "()" has nothing inside, and a ")" at the top level has no
            // partner. The test for the end has to come before Peek, which reads without a bounds
            // check.
            if (!TermAhead()) {
                if (!AtEnd() && KeywordHere("OR"))
                    Fail(TSearchErrorKind::MissingTerm, "OR");
                if (!children.empty())
                    Fail(TSearchErrorKind::MissingTerm, "OR");
                if (AtEnd())
                    Fail(TSearchErrorKind::UnmatchedParenthesis, "(");
                if (Peek() == ')')
                    Fail(FDepth > 0 ? TSearchErrorKind::MissingTerm : TSearchErrorKind::UnmatchedParenthesis,
                         FDepth > 0 ? "(" : ")");
                Fail(TSearchErrorKind::MissingTerm, "AND");
            }
            children.push_back(ParseAnd());
            SkipBlanks();
            // ParseAnd has read as far as it can, so what remains here is OR, a ")" or the end.
            if (AtEnd() || !KeywordHere("OR"))
                return Join(TNodeOp::Or, std::move(children));
            FAt += 2;
        }
    }

    std::int32_t ParseAnd()
    {
        std::vector<std::int32_t> children;
        for (;;) {
            // Terms side by side join without a word between them, so "a b AND c" makes one And
            // node with three children.
            if (TermAhead()) {
                children.push_back(ParseUnary());
                continue;
            }
            if (!AtEnd() && KeywordHere("AND")) {
                FAt += 3;
                // TermAhead also refuses a second operator, as in "a AND OR b".
                if (children.empty() || !TermAhead())
                    Fail(TSearchErrorKind::MissingTerm, "AND");
                continue;
            }
            return Join(TNodeOp::And, std::move(children));
        }
    }

    // The callers have made sure that a byte is there, so Peek is valid on entry.
    std::int32_t ParseUnary()
    {
        if (Peek() == '(') {
            ++FAt;
            Enter();
            const std::int32_t inner = ParseOr();
            SkipBlanks();
            if (AtEnd())
                Fail(TSearchErrorKind::UnmatchedParenthesis, "(");
            // ParseOr stops only at the end or at a ")", and the end has just been ruled out, so
            // this byte needs no test.
            ++FAt; // the ")"
            --FDepth;
            return inner;
        }
        // A dash negates only at the start of a term; in a-b it is part of the word, which
        // ReadValue takes whole.
        if (Peek() == '-' || KeywordHere("NOT")) {
            const bool dash = Peek() == '-';
            FAt += dash ? 1 : 3;
            // "-" sticks to its term; NOT is a word of its own.
            if (dash ? (AtEnd() || IsBlank(Peek()) || Peek() == ')') : !TermAhead())
                Fail(TSearchErrorKind::MissingTerm, dash ? "-" : "NOT");
            Enter();
            // Reads one unary and not a whole group, so "NOT a b" means (NOT a) AND b. Repeated
            // negations such as --a recurse here, which is why they count toward the nesting
            // limit.
            const std::int32_t inner = ParseUnary();
            --FDepth;
            return AddNode({TNodeOp::Not, -1, {inner}});
        }
        return ParseTerm();
    }

    std::int32_t ParseTerm()
    {
        if (const std::string_view name = NameBeforeColon(FText, FAt); !name.empty()) {
            if (const std::optional<TSearchField> field = FindSearchField(name)) {
                FAt += name.size() + 1;
                return AddTerm(ColumnTerm(*field, std::string(name)));
            }
            // A misspelt column is an error here, while a run such as the 12 of 12:30, if no
            // column bears that name, is read as part of a word.
            if (LooksLikeName(name))
                Fail(TSearchErrorKind::UnknownColumn, std::string(name));
        }
        TValue value = ReadValue();
        TSearchTerm term;
        // One quoted piece makes the whole value a phrase: ab"c d" becomes the phrase abc d.
        term.Kind = value.Quoted ? TTermKind::Phrase : TTermKind::Word;
        if (value.Quoted && value.Text.empty())
            Fail(TSearchErrorKind::EmptyQuotes);
        term.Text = std::move(value.Text);
        return AddTerm(std::move(term));
    }

    TTermOperator ReadOperator()
    {
        // The operators of two bytes come first; otherwise >=5 would be read as > with the value
        // =5.
        static constexpr std::pair<std::string_view, TTermOperator> operators[] = {
            {">=", TTermOperator::GreaterOrEqual}, {"<=", TTermOperator::LessOrEqual}, {">", TTermOperator::Greater},
            {"<", TTermOperator::Less},            {"=", TTermOperator::Equal},        {"~", TTermOperator::Regex},
        };
        for (const auto& [text, op] : operators) {
            if (FText.substr(FAt, text.size()) == text) {
                FAt += text.size();
                return op;
            }
        }
        return TTermOperator::None;
    }

    // Quoted and plain pieces up to a blank, the end, or a ")" that closes a parenthesis
    // opened before the value. Inside quotes "" stands for one quote.
    TValue ReadValue()
    {
        TValue value;
        int open = 0;
        while (!AtEnd() && !IsBlank(Peek())) {
            const char ch = Peek();
            if (ch == '"') {
                value.Quoted = true;
                for (++FAt;; ++FAt) {
                    if (AtEnd())
                        Fail(TSearchErrorKind::UnclosedQuote);
                    // Two quotes in a row add one and reading goes on, so "a""b" gives a"b; a
                    // single one closes the piece.
                    if (Peek() == '"') {
                        if (FAt + 1 >= FText.size() || FText[FAt + 1] != '"')
                            break;
                        ++FAt;
                    }
                    value.Text += Peek();
                    value.Literal.push_back(true);
                }
                ++FAt;
                continue;
            }
            // In (uri:/a(b)) the first ")" closes the parenthesis opened inside the value and is
            // kept. The second finds the count at 0 and is left for ParseUnary.
            if (ch == ')' && open-- == 0)
                break;
            open += ch == '(' ? 1 : 0;
            value.Text += ch;
            value.Literal.push_back(false);
            ++FAt;
        }
        return value;
    }

    TSearchTerm ColumnTerm(const TSearchField& Field, const std::string& Name)
    {
        const TTermOperator op = ReadOperator();
        // Blanks are not skipped after the colon or the operator, so a blank there leaves the
        // value empty and counts as missing.
        const TValue value = ReadValue();
        if (value.Text.empty() && !value.Quoted)
            Fail(TSearchErrorKind::MissingValue, Name);
        const auto refuse = [&] { Fail(TSearchErrorKind::OperatorNotAllowed, OperatorText(op), Name); };
        const bool ordered = op != TTermOperator::None && op != TTermOperator::Equal && op != TTermOperator::Regex;

        TSearchTerm term;
        term.Column = Field.Column;
        switch (Field.Kind) {
        case TFieldKind::File:
            // TermCondition looks at this flag before Column, so the term tests the file and not a
            // field.
            term.OnFile = true;
            [[fallthrough]];
        case TFieldKind::Text:
            if (ordered)
                refuse();
            TextTerm(term, op, value, Name);
            break;
        case TFieldKind::Number:
            if (op == TTermOperator::Regex)
                refuse();
            term.Kind = TTermKind::Number;
            term.Numbers = ParseNumberValue(value.Text, op, Name);
            break;
        case TFieldKind::Date:
            if (op == TTermOperator::Regex)
                refuse();
            term.Kind = TTermKind::Date;
            term.Spans = ParseDateValue(value.Text, op, Name);
            break;
        case TFieldKind::Time:
            if (op == TTermOperator::Regex)
                refuse();
            term.Kind = TTermKind::Time;
            term.Spans = ParseTimeValue(value.Text, op, Name);
            break;
        case TFieldKind::Moment:
            // A field that is itself a bound already says which side is meant, so it takes no
            // operator, not even =.
            if (op == TTermOperator::Regex || (Field.Bound != TMomentBound::None && op != TTermOperator::None))
                refuse();
            term.Kind = TTermKind::Moment;
            term.Spans = Field.Bound == TMomentBound::After    ? ParseAfterValue(value.Text, Name)
                         : Field.Bound == TMomentBound::Before ? ParseBeforeValue(value.Text, Name)
                                                               : ParseMomentValue(value.Text, op, Name);
            break;
        case TFieldKind::Address:
            if (ordered)
                refuse();
            // A pattern can only be matched against the address as text; other values become
            // address blocks. Both = and no operator lead to the same blocks.
            if (op == TTermOperator::Regex || value.HasWildcard()) {
                TextTerm(term, op, value, Name);
            } else {
                term.Kind = TTermKind::Address;
                term.Addresses = ParseAddressValue(value.Text, Name);
            }
            break;
        }
        return term;
    }

    // contains, = exact, * wildcards (not inside quotes), ~ a regular expression
    static void TextTerm(TSearchTerm& Term, TTermOperator Operator, const TValue& Value, const std::string& Name)
    {
        if (Operator == TTermOperator::Regex) {
            if (Value.Text.empty())
                Fail(TSearchErrorKind::MissingValue, Name);
            Term.Kind = TTermKind::Pattern;
            Term.Text = CheckedPattern(Value.Text, Value.Text);
        } else if (Value.HasWildcard()) {
            Term.Kind = TTermKind::Pattern;
            Term.Text = CheckedPattern(WildcardPattern(Value.Text, Value.Literal), Value.Text);
        } else if (Operator == TTermOperator::Equal) {
            Term.Kind = TTermKind::Exact;
            // May be empty: ="" asks for an empty field. The contains form below refuses empty
            // text, which would be found in each field.
            Term.Text = Value.Text;
        } else {
            if (Value.Text.empty())
                Fail(TSearchErrorKind::MissingValue, Name);
            Term.Kind = TTermKind::Contains;
            Term.Text = Value.Text;
        }
    }

    // A view, so the text must outlive the parser; the finished terms hold their own strings.
    std::string_view FText;
    std::size_t FAt = 0;
    int FDepth = 0;
    TSearchExpression FExpression;
};

} // namespace

namespace {

// Calls Visit with the name before the colon of each word that has one, outside quotes,
// until Visit returns true; whether it did.
template <typename TVisit>
bool AnyNamedWord(std::string_view Text, TVisit&& Visit)
{
    std::size_t at = 0;
    while (at < Text.size()) {
        while (at < Text.size() && IsBlank(Text[at]))
            ++at;
        // Steps over what may stand before a term, so (-status:404 yields the name status. A blank
        // after the parenthesis is skipped in the next round.
        while (at < Text.size() && (Text[at] == '(' || Text[at] == '-'))
            ++at;
        if (at < Text.size() && Text[at] != '"') {
            const std::string_view name = NameBeforeColon(Text, at);
            if (!name.empty() && Visit(name, Text.substr(at + name.size() + 1)))
                return true;
        }
        // The rest of the word, quoted pieces whole: a colon inside quotes names nothing.
        while (at < Text.size() && !IsBlank(Text[at])) {
            // A quoted piece is passed over with its blanks. A doubled quote closes one piece and
            // opens the next, which comes to the same. An unclosed quote leaves at one past the
            // size, so the loops compare with < and not with !=.
            if (Text[at++] != '"')
                continue;
            while (at < Text.size() && Text[at] != '"')
                ++at;
            ++at;
        }
    }
    return false;
}

} // namespace

bool HasColumnTerm(std::string_view Text)
{
    // What follows the colon is not looked at, so a known column without a value counts too, and
    // the parser then reports the missing value.
    return AnyNamedWord(Text, [](std::string_view Name, std::string_view) { return FindSearchField(Name).has_value(); });
}

std::string UnknownColumnName(std::string_view Text)
{
    // The names are not looked up here, so the text must have failed HasColumnTerm first;
    // otherwise a known column could be returned as unknown.
    std::string unknown;
    AnyNamedWord(Text, [&](std::string_view Name, std::string_view After) {
        // A value follows, and not the "//" of an address such as http://a.cn/.
        if (!LooksLikeName(Name) || After.empty() || IsBlank(After.front()) || After.substr(0, 2) == "//")
            return false;
        unknown = Name;
        return true;
    });
    return unknown;
}

TSearchExpression ParseSearchExpression(std::string_view Text) { return TParser(Text).Parse(); }
