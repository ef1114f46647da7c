// SPDX-License-Identifier: MIT
#include "support/TempFile.h"
#include "view/LogView.h"
#include "view/SearchTerms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks search terms in two ways: first as plain text, then by running them through a log view
// and comparing the row indexes that remain. The first test pins the quoting and the operators.
// The second loads a three-record temporary log once and refilters the same view for each
// expectation, so no expectation may depend on the filter before it. Both are needed, since a term
// can be spelled as planned and still select the wrong rows.
TEST(SearchTermsTest, TermsAreWrittenAsTheLanguageReadsThem)
{
    // Status and address values go bare after the colon, but "-" as an address is quoted after :=,
    // and so is an empty referer. A quote inside a value is doubled.
    const struct {
        int Column;
        std::string Value;
        TTermUse Use;
        std::string Term;
    } cases[] = {
        {colUriStem, "/a b.html", TTermUse::Exactly, R"(uri:="/a b.html")"},
        {colUriStem, "/a.html", TTermUse::Exclude, R"(-uri:"/a.html")"},
        {colUserAgent, R"(say "hi")", TTermUse::Exactly, R"(ua:="say ""hi""")"},
        {colStatus, "404", TTermUse::Exactly, "status:404"},
        {colStatus, "404", TTermUse::Exclude, "-status:404"},
        {colClientIP, "2001:db8::1", TTermUse::Exactly, "ip:2001:db8::1"},
        {colClientIP, "-", TTermUse::Exactly, R"(ip:="-")"},
        {colReferer, "", TTermUse::Exactly, R"(referer:="")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnTerm(c.Column, c.Value, c.Use), c.Term) << c.Value;
    EXPECT_EQ(FileTerm("/logs/u_ex.zip:a.log"), R"(file:="/logs/u_ex.zip:a.log")");
    // Blank search text is replaced outright, and a trailing blank in the old text does not become
    // two before the added term.
    EXPECT_EQ(WithTerm("  ", "status:404"), "status:404");
    EXPECT_EQ(WithTerm("mozilla ", "-ip:10.0.0.1"), "mozilla -ip:10.0.0.1");
}

// Each term, run through the view, finds exactly the records it names: an exact URI is not
// a prefix or a referer, an excluded agent leaves out every record that holds it.
TEST(SearchTermsTest, TermsNarrowToExactlyTheRecordsTheyName)
{
    const TTempFile file("#Fields: date time cs-uri-stem c-ip sc-status cs(User-Agent) cs(Referer)\n"
                         "2026-03-01 10:00:00 / 10.0.0.1 200 say+\"hi\" /login.aspx\n"
                         "2026-03-01 10:00:01 /login.aspx 10.0.0.2 404 Mozilla -\n"
                         "2026-03-01 10:00:02 /login.aspx.bak 10.0.0.1 200 Mozilla/5.0 -\n");
    TBlockingWaiter waiter;
    TLogSession session(waiter);
    TLogView view(session);
    view.Open(PlanLoad({file.Path()}));
    const auto shown = [&](const std::string& Text) {
        TFilterSettings filter;
        filter.SearchText = Text;
        view.Refilter(filter);
        return std::vector<std::int32_t>(view.Rows().Data(), view.Rows().Data() + view.RowCount());
    };
    using TRows = std::vector<std::int32_t>;
    // All three stems begin with "/", so a prefix match would return rows 1 and 2 as well.
    EXPECT_EQ(shown(ColumnTerm(colUriStem, "/", TTermUse::Exactly)), TRows({0}));
    EXPECT_EQ(shown(ColumnTerm(colUriStem, "/login.aspx", TTermUse::Exactly)), TRows({1}));
    EXPECT_EQ(shown(ColumnTerm(colUserAgent, "say+\"hi\"", TTermUse::Exactly)), TRows({0}));
    EXPECT_EQ(shown(ColumnTerm(colUserAgent, "Mozilla", TTermUse::Exclude)), TRows({0}));
    // Rows 0 and 2 have this address and both have status 200, so nothing is left. Ignoring either
    // term would leave rows.
    EXPECT_EQ(shown(WithTerm(ColumnTerm(colClientIP, "10.0.0.1", TTermUse::Exactly),
                             ColumnTerm(colStatus, "200", TTermUse::Exclude))),
              TRows({}));
    EXPECT_EQ(shown(FileTerm(file.Path())), TRows({0, 1, 2}));
    EXPECT_EQ(shown(FileTerm(file.Path() + "x")), TRows({}));
}

} // namespace
