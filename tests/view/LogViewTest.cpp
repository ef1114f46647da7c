// SPDX-License-Identifier: MIT
// The view both fronts ask: its commands, the requests that wait while one runs, the current
// record, the cells, and the statistics worker that nothing may outlive.
#include "support/ActingWaiter.h"
#include "support/TempFile.h"
#include "text/Gb18030Converter.h"
#include "view/LogView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Records =
    "#Fields: date time cs-method cs-uri-stem c-ip sc-status cs(User-Agent)\n"
    "2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla\n"
    "2026-03-01 10:00:01 GET /logo.png 10.0.0.1 304 Mozilla\n"
    "2026-03-01 10:00:02 GET /b.html 10.0.0.2 404 Googlebot\n"
    "2026-03-01 10:00:03 POST /a.aspx 10.0.0.3 200 Opera\n";

// What the front heard.
class TRecordedEvents final : public TViewEvents {
public:
    explicit TRecordedEvents(const TLogView& View) : FView(View) {}
    void RowsReset() override { Resets.push_back({FView.Busy(), FView.RowCount()}); }
    void BusyChanged(TViewBusy Busy) override { BusyStates.push_back(Busy); }
    std::vector<std::pair<TViewBusy, std::int32_t>> Resets;
    std::vector<TViewBusy> BusyStates;

private:
    const TLogView& FView;
};

class LogViewTest : public testing::Test {
protected:
    TLoadOutcome Open(const std::string& Bytes, const std::string& Name = "test.log")
    {
        FFiles.push_back(std::make_unique<TTempFile>(Bytes, Name));
        return View.Open(PlanLoad({FFiles.back()->Path()}));
    }
    // The files in one folder, opened together: in the order of their names.
    TLoadOutcome OpenAll(const std::vector<std::pair<std::string, std::string>>& NamesAndBytes)
    {
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : NamesAndBytes) {
            if (paths.empty()) {
                FFiles.push_back(std::make_unique<TTempFile>(bytes, name));
                paths.push_back(FFiles.back()->Path());
            } else {
                paths.push_back((FFiles.back()->Folder() / name).string());
                std::ofstream(paths.back(), std::ios::binary) << bytes;
            }
        }
        return View.Open(PlanLoad(paths));
    }
    std::vector<std::int32_t> Shown() const
    {
        return std::vector<std::int32_t>(View.Rows().Data(), View.Rows().Data() + View.RowCount());
    }
    static TFilterSettings Search(std::string Text)
    {
        TFilterSettings filter;
        filter.SearchText = std::move(Text);
        return filter;
    }

    TActingWaiter Waiter;
    TLogSession Session{Waiter};
    TLogView View{Session};
    std::vector<std::unique_ptr<TTempFile>> FFiles;
};

TEST_F(LogViewTest, AnOpenEmptiesTheRowsAtOnceAndShowsNothingWhileItLoads)
{
    Open(Records);
    View.Refilter({});
    ASSERT_EQ(View.RowCount(), 4);
    TRecordedEvents events(View);
    View.SetEvents(&events);
    Open(Records);
    ASSERT_GE(events.Resets.size(), 2u);
    EXPECT_EQ(events.Resets.front(), std::make_pair(TViewBusy::Loading, 0));
    EXPECT_EQ(events.BusyStates, (std::vector<TViewBusy>{TViewBusy::Loading, TViewBusy::Idle}));
    View.SetEvents(nullptr);
}

TEST_F(LogViewTest, TheCurrentRecordStaysCurrentWhileItStillPasses)
{
    Open(Records);
    View.Refilter({});
    View.SetCurrentRow(2);
    ASSERT_EQ(View.CurrentRecord(), 2);
    View.Sort(colUriStem, false); // /a.aspx /b.html /index.html /logo.png
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{3, 2, 0, 1}));
    EXPECT_EQ(View.CurrentRow(), 1);
    View.Refilter(Search("404"));
    EXPECT_EQ(View.CurrentRow(), 0);
    View.Refilter(Search("200"));
    EXPECT_EQ(View.CurrentRecord(), -1);
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{3, 0})); // still in the chosen order
}

TEST_F(LogViewTest, RequestsThatArriveDuringACommandWaitAndTheLastRunsOnce)
{
    Open(Records);
    // While the next load runs: a filter, a sort, and a filter again; the last filter runs
    // once the load has ended, in the last order asked for.
    Waiter.Meanwhile = [&] {
        View.Refilter(Search("mozilla"));
        View.Sort(colUriStem, true);
        View.Refilter(Search("get"));
        EXPECT_EQ(View.RowCount(), 0);
    };
    Open(Records);
    EXPECT_EQ(View.Filter().SearchText, "get");
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{1, 0, 2})); // /logo.png /index.html /b.html
}

TEST_F(LogViewTest, CloseDuringALoadStopsItAndEmptiesTheList)
{
    Open(Records);
    View.Refilter({});
    Waiter.Meanwhile = [&] { View.Close(); };
    const TLoadOutcome outcome = Open(Records);
    EXPECT_EQ(View.RowCount(), 0);
    EXPECT_EQ(View.Busy(), TViewBusy::Idle);
    static_cast<void>(outcome);
}

// The statistics worker reads the rows: a close, a walk or a sort stops and joins it before
// the rows change (a ThreadSanitizer run sees any read of the rows after).
TEST_F(LogViewTest, TheStatisticsStopBeforeTheRowsChange)
{
    std::string big = Records;
    for (int i = 0; i < 100000; ++i)
        big += "2026-03-01 10:00:00 GET /p" + std::to_string(i % 977) + ".html 10.0.0." + std::to_string(i % 200) +
               " 200 Mozilla\n";
    Open(big);
    View.Refilter({});
    const std::function<void()> changes[] = {[&] { View.Close(); }, [&] { View.Refilter(Search("404")); },
                                             [&] { View.Sort(colClientIP, true); }};
    for (const auto& change : changes) {
        View.Refilter({});
        std::atomic<int> delivered{0};
        View.StartStatistics([&](std::uint64_t, std::optional<TLogStatistics>, std::exception_ptr) { ++delivered; });
        change();
        EXPECT_FALSE(View.StatisticsRunning());
        const int after = delivered.load();
        EXPECT_LE(after, 1);
    }
    View.StartStatistics([](std::uint64_t, std::optional<TLogStatistics>, std::exception_ptr) {});
    // and the view's end joins it before the rows go
}

TEST_F(LogViewTest, CellsAreTextOfTheirOwnFilesEncoding)
{
    const std::string header = "#Fields: date time cs-uri-stem sc-status\n";
    OpenAll({{"a-utf8.log", "\xEF\xBB\xBF" + header + "2026-03-01 10:00:00 /\xE6\x96\xB0\xE9\x97\xBB.html 200\n"
                                     "2026-03-01 10:00:01 /\xE4\xB8\xAD\xFF.html 200\n"},
             {"b-gb.log", header + "2026-03-01 10:00:02 /\xD0\xC2\xCE\xC5.html 200\n"}});
    View.Refilter({});
    ASSERT_EQ(View.RowCount(), 3);
    EXPECT_EQ(View.FieldText(0, colUriStem), "/\xE6\x96\xB0\xE9\x97\xBB.html");
    EXPECT_EQ(View.FieldText(1, colUriStem), "/\xE4\xB8\xAD\xEF\xBF\xBD.html"); // one U+FFFD for the bad byte
    EXPECT_EQ(View.FieldText(2, colUriStem), "/\xE6\x96\xB0\xE9\x97\xBB.html"); // 新闻 from GB18030
    EXPECT_EQ(View.FileText(0), "a-utf8.log");
    EXPECT_EQ(View.FileText(2), "b-gb.log");
    EXPECT_EQ(View.RecordText(2), "2026-03-01 10:00:02 /\xE6\x96\xB0\xE9\x97\xBB.html 200 ");
}

// A value taken from a record is searched as its bytes: one that does not decode in its
// encoding would not survive the way back from text.
TEST_F(LogViewTest, AFilterOnAFieldFindsItsExactBytesAgainAndAgain)
{
    const std::string header = "#Fields: date time cs-uri-stem sc-status\n";
    Open(header + "2026-03-01 10:00:00 /\xD6\xD0\x81\x20.html 200\n" // a cut character in GB18030
                  "2026-03-01 10:00:01 /\xD6\xD0.html 200\n"
                  "2026-03-01 10:00:02 /\xD6\xD0\xFF.html 200\n");
    View.Refilter({});
    ASSERT_EQ(View.Store().Encoding(), TTextEncoding::Gb18030);
    View.SetCurrentRow(2);
    const std::string text = View.FilterOnCurrentField(colUriStem);
    EXPECT_EQ(text, "/\xE4\xB8\xAD\xEF\xBF\xBD.html");
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{2}));
    View.Refilter(Search(text)); // the box still shows it: searched again as those bytes
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{2}));
}

TEST_F(LogViewTest, TypedTextFindsTheFirstRowThatStartsWithItSortedOrNot)
{
    Open(Records);
    View.Refilter({});
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/B", 0), 2);
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/zz", 0), -1);
    EXPECT_EQ(View.FindRowStartingWith(colUserAgent, "moz", 2), 0); // wraps round
    View.Sort(colUriStem, true); // /logo.png /index.html /b.html /a.aspx
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/i", 0), 1);
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/A", 0), 3);
}

// Typing follows the sort's text order: in GB18030 a letter that is a trail byte is not
// folded, so 時 (95 72) does not start like 昍 (95 52).
TEST_F(LogViewTest, TypingOnASortedGb18030ColumnFindsTheCharacterTyped)
{
    Open("#Fields: date time cs-uri-stem\n"
         "2026-03-01 10:00:00 /\x95\x72\n"
         "2026-03-01 10:00:01 /\x95\x52\n"
         "2026-03-01 10:00:02 /\xD6\xD0\xFF\n"); // a byte that is no character: GB18030
    View.Refilter({});
    ASSERT_EQ(View.Store().Encoding(), TTextEncoding::Gb18030);
    View.Sort(colUriStem, false); // /昍 /時 /中
    ASSERT_EQ(Shown(), (std::vector<std::int32_t>{1, 0, 2}));
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/\xE6\x99\x82", 0), 1); // 時
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/\xE6\x98\x8D", 0), 0); // 昍
    View.Sort(-1, false);
    EXPECT_EQ(View.FindRowStartingWith(colUriStem, "/\xE6\x99\x82", 1), 0); // row by row, from the second
}

TEST_F(LogViewTest, ASearchTheLogsCannotWriteIsSaidAndShowsNothing)
{
    Open("#Fields: date time cs-uri-stem\n2026-03-01 10:00:00 /\xD6\xD0\xFF.html\n");
    View.Refilter({});
    ASSERT_EQ(View.RowCount(), 1);
    const std::string privateUse = "\xEE\x9E\x8D"; // U+E78D: glibc has no GB18030 bytes for it
    try {
        View.Refilter(Search(privateUse));
        FAIL() << "no error";
    } catch (const EKeywordEncodingError& error) {
        EXPECT_EQ(error.Problem(), TSearchProblem::spNotInEncoding);
    }
    EXPECT_EQ(View.RowCount(), 0);
}

// An expression runs on the view's worker like the smart search; one that cannot be run is
// refused before anything changes, and a column no log declares is said, not an error.
TEST_F(LogViewTest, ExpressionsFilterAndAMalformedOneKeepsTheList)
{
    Open(Records);
    View.Refilter(Search("status:200 -ip:10.0.0.3"));
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(View.SearchWarnings().empty());
    EXPECT_THROW(View.Refilter(Search("status:abc")), ESearchError);
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(View.Filter().SearchText, "status:200 -ip:10.0.0.3");
    View.Refilter(Search("referer:x OR status:404"));
    EXPECT_EQ(Shown(), (std::vector<std::int32_t>{2}));
    ASSERT_EQ(View.SearchWarnings().size(), 1U);
    EXPECT_EQ(View.SearchWarnings()[0].Column, colReferer);
}

} // namespace
