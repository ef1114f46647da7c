// SPDX-License-Identifier: MIT
#include "SearchError.h"

#include "SearchSyntax.h"
#include "logstore/LogRecord.h"

#include <utility>

namespace {

// Words search errors and warnings in Chinese or English. SearchErrorText picks a sentence by Kind
// and fills in Subject and Detail, whose meaning depends on that kind. ESearchError stores the
// Chinese sentence as its what() and keeps the error itself, so a caller can have it worded again
// in the other language. SearchWarningText does the same for the two kinds of warning.
std::string Quoted(const std::string& Text, TMessageLanguage Language)
{
    return Language == TMessageLanguage::Chinese ? "“" + Text + "”" : "\"" + Text + "\"";
}

// Three operators have sentences of their own, because their term is missing inside, right after
// or on either side. Other text is put into the general sentence: "AND" would give "AND needs a
// term after it".
std::string MissingTermText(const std::string& Operator, TMessageLanguage Language)
{
    const bool chinese = Language == TMessageLanguage::Chinese;
    if (Operator == "(")
        return chinese ? "括号里没有条件" : "the parentheses hold no term";
    if (Operator == "-")
        return chinese ? "“-” 后面需要紧跟一个条件" : "\"-\" needs a term right after it";
    if (Operator == "OR")
        return chinese ? "“OR” 两边都需要条件" : "OR needs a term on each side";
    return chinese ? Quoted(Operator, Language) + " 后面需要一个条件" : Operator + " needs a term after it";
}

} // namespace

std::string SearchErrorText(const TSearchError& Error, TMessageLanguage Language)
{
    const bool chinese = Language == TMessageLanguage::Chinese;
    // The quoted form serves the kinds that show what was typed. Kinds that compare the subject or
    // add a colon to it read Error.Subject directly.
    const std::string subject = Quoted(Error.Subject, Language);
    // Named for the kinds whose Detail is a column name. BadRegex holds a reason there instead and
    // reads Error.Detail itself.
    const std::string& column = Error.Detail;
    switch (Error.Kind) {
    case TSearchErrorKind::UnclosedQuote:
        return chinese ? "引号没有闭合" : "a quote is not closed";
    case TSearchErrorKind::UnmatchedParenthesis:
        // Anything other than "(" is reported as a closing parenthesis, so the parser must set
        // Subject for this kind.
        if (Error.Subject == "(")
            return chinese ? "“(” 没有对应的 “)”" : "\"(\" has no matching \")\"";
        return chinese ? "“)” 没有对应的 “(”" : "\")\" has no matching \"(\"";
    case TSearchErrorKind::MissingTerm:
        return MissingTermText(Error.Subject, Language);
    case TSearchErrorKind::EmptyQuotes:
        return chinese ? "引号里没有内容" : "the quotes hold no text";
    case TSearchErrorKind::MissingValue:
        // The colon is put back after the name: Subject "status" reads "status: needs a value" in
        // English, while Chinese quotes "status:" as a whole.
        return chinese ? Quoted(Error.Subject + ":", Language) + " 后面缺少要查找的值（冒号后不能有空格）"
                       : Error.Subject + ": needs a value (no blank after the colon)";
    case TSearchErrorKind::UnknownColumn:
        return chinese ? "没有名为" + subject + "的列（含冒号的文字请加引号）"
                       : "there is no column " + subject + " (put text that holds a colon in quotes)";
    case TSearchErrorKind::BadNumber:
        return chinese ? column + " 需要数字、范围 a..b、比较 >n 或类别 5xx，不能是" + subject
                       : column + " needs a number, a range a..b, a comparison >n or a class 5xx, not " + subject;
    case TSearchErrorKind::BadDate:
        return chinese ? column + " 需要日期 YYYY-MM-DD 或日期范围，不能是" + subject
                       : column + " needs a day YYYY-MM-DD or a range of days, not " + subject;
    case TSearchErrorKind::BadTime:
        return chinese ? column + " 需要时间 HH:MM 或 HH:MM:SS 或时间范围，不能是" + subject
                       : column + " needs a time HH:MM or HH:MM:SS or a range of times, not " + subject;
    case TSearchErrorKind::BadMoment:
        return chinese ? column + " 需要日期 YYYY-MM-DD，可在空格或 T 后加时间 HH:MM[:SS]，不能是" + subject
                       : column + " needs a day YYYY-MM-DD, optionally followed by a blank or T and a time "
                                  "HH:MM[:SS], not " + subject;
    case TSearchErrorKind::BadAddress:
        return chinese ? column + " 需要 IP 地址、前缀（如 10.20.）或子网（如 10.20.0.0/16），不能是" + subject
                       : column + " needs an address, a prefix such as 10.20. or a subnet such as 10.20.0.0/16, not " +
                             subject;
    case TSearchErrorKind::BadRange:
        return chinese ? "范围" + subject + "的终点在起点之前" : "the range " + subject + " ends before it begins";
    case TSearchErrorKind::BadRegex:
        return chinese ? "正则表达式" + subject + "有误：" + Error.Detail
                       : "bad regular expression " + subject + ": " + Error.Detail;
    case TSearchErrorKind::OperatorNotAllowed:
        return chinese ? subject + " 不能用于 " + column + " 列" : subject + " cannot be used with " + column;
    case TSearchErrorKind::TooDeep:
        // The number comes from MaxSearchNesting, so the message follows a change of the limit.
        return chinese ? "括号和否定嵌套超过 " + std::to_string(MaxSearchNesting) + " 层"
                       : "parentheses and negations nest deeper than " + std::to_string(MaxSearchNesting) +
                             " levels";
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum. Without a default case, a compiler that warns about unhandled enumerators can point
    // out a new kind that has no text.
    return {};
}

// The base class is initialised before FError, so the text is made while Error still holds its
// strings. Only then are they moved into the member.
ESearchError::ESearchError(TSearchError Error)
    : std::runtime_error(SearchErrorText(Error, TMessageLanguage::Chinese)), FError(std::move(Error))
{
}

std::string SearchWarningText(const TSearchWarning& Warning, TMessageLanguage Language)
{
    // A negative Column marks the warning about an unknown name, and only then is Name used.
    if (Warning.Column < 0)
        return Language == TMessageLanguage::Chinese
                   ? Quoted(Warning.Name, Language) + " 不是列名，整段文字按普通文字搜索"
                   : Quoted(Warning.Name, Language) + " is no column: the whole text is searched as free text";
    // The name comes from the column number, not from what was typed, so a term written with an
    // alias is reported under the header name. Column must be a valid index of FieldNames.
    const std::string name(FieldNames[static_cast<std::size_t>(Warning.Column)]);
    return Language == TMessageLanguage::Chinese ? "已载入的文件都没有 " + name + " 列，没有记录有这一列的值"
                                                 : "no loaded file has the column " + name +
                                                       ": no record has a value there";
}
