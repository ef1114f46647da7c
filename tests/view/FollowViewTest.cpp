// SPDX-License-Identifier: MIT
// Following through the session and the view: a writer appends while the follow thread
// reads, and the view takes the new records into its filtered, sorted rows.
#include "statistics/StatsJson.h"
#include "support/TempFolder.h"
#include "view/LogView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view Header = "#Software: Microsoft Internet Information Services 10.0\n"
                                    "#Fields: cs-uri-stem sc-status\n";

void Append(const std::string& Path, std::string_view Bytes)
{
    std::ofstream(Path, std::ios::binary | std::ios::app).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// A front: hears the follow thread, and takes new records in on its own thread.
class FollowViewTest : public testing::Test {
protected:
    FollowViewTest()
    {
        Events.Ready = [this] {
            const std::lock_guard lock(FLock);
            FReady = true;
            FWake.notify_one();
        };
        Events.Notes = [this](const std::vector<TFollowNote>& Notes) {
            const std::lock_guard lock(FLock);
            for (const TFollowNote& note : Notes)
                FNotes.push_back(note.Kind);
        };
    }

    std::vector<std::string> RowStems() const
    {
        std::vector<std::string> stems;
        for (std::int32_t row = 0; row < View.RowCount(); ++row)
            stems.push_back(View.FieldText(row, colUriStem));
        return stems;
    }

    // Takes new records in as they are reported until the rows are Expected; fails after a
    // bounded wait. The last take-in that added rows is kept.
    void WaitForRows(const std::vector<std::string>& Expected)
    {
        LastTaken = {};
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (RowStems() != Expected) {
            {
                std::unique_lock lock(FLock);
                if (!FWake.wait_until(lock, deadline, [this] { return FReady; })) {
                    ADD_FAILURE() << "the rows never became what was expected";
                    break;
                }
                FReady = false;
            }
            TLogView::TTakenIn taken = View.TakeInNewRecords();
            if (taken.Rows > 0)
                LastTaken = std::move(taken);
        }
        EXPECT_EQ(RowStems(), Expected);
    }

    std::vector<TFollowNote::TKind> Notes()
    {
        const std::lock_guard lock(FLock);
        return FNotes;
    }

    TFolder Dir;
    TBlockingWaiter Waiter;
    TLogSession Session{Waiter};
    TLogView View{Session};
    TFollowEvents Events;
    TLogView::TTakenIn LastTaken;

private:
    std::mutex FLock;
    std::condition_variable FWake;
    bool FReady = false;
    std::vector<TFollowNote::TKind> FNotes;
};

// A writer thread appends, pausing between steps; after each the filtered rows, sorted by
// stem, hold exactly the records written so far that pass, each once.
TEST_F(FollowViewTest, AWriterAppendsAndTheSortedFilteredRowsFollow)
{
    const std::string path = Dir.Put("u_ex261215.log", std::string(Header) + "/keep-b 200\n/drop-x 200\n/keep-d 200\n");
    ASSERT_TRUE(View.Open(PlanLoad({path})).Loaded);
    TFilterSettings filter;
    filter.SearchText = "keep";
    View.Refilter(filter);
    View.Sort(colUriStem, false);
    ASSERT_TRUE(Session.StartFollowing({}, Events));

    struct TStep {
        const char* Name;
        std::function<void()> Write;
        std::vector<std::string> Rows;
    };
    const std::string other = Dir / "other.log";
    const std::vector<TStep> steps = {
        {"lines and a half line: the half waits",
         [&] { Append(path, "/keep-c 200\n/drop-y 200\n/keep-a 2"); },
         {"/keep-b", "/keep-c", "/keep-d"}},
        {"the rest of the half line, and one more",
         [&] { Append(path, "00\n/keep-z 200\n"); },
         {"/keep-a", "/keep-b", "/keep-c", "/keep-d", "/keep-z"}},
        {"a new header block with its own field order",
         [&] { Append(path, "#Software: Microsoft Internet Information Services 10.0\n#Fields: sc-status cs-uri-stem\n500 /keep-e\n"); },
         {"/keep-a", "/keep-b", "/keep-c", "/keep-d", "/keep-e", "/keep-z"}},
        {"truncated and written anew",
         [&] { Dir.Put("u_ex261215.log", "#Fields: cs-uri-stem\n/keep-f\n"); },
         {"/keep-a", "/keep-b", "/keep-c", "/keep-d", "/keep-e", "/keep-f", "/keep-z"}},
        {"replaced by another file",
         [&] {
             Dir.Put("other.log", "#Fields: cs-uri-stem\n/keep-g\n/drop-g\n");
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         {"/keep-a", "/keep-b", "/keep-c", "/keep-d", "/keep-e", "/keep-f", "/keep-g", "/keep-z"}},
    };
    std::binary_semaphore go{0};
    std::binary_semaphore written{0};
    std::jthread writer([&] {
        for (const TStep& step : steps) {
            go.acquire();
            std::this_thread::sleep_for(20ms); // a pause, as a server writes
            step.Write();
            written.release();
        }
    });
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        go.release();
        written.acquire();
        WaitForRows(step.Rows);
    }
    EXPECT_EQ(Notes(), (std::vector<TFollowNote::TKind>{TFollowNote::TKind::Reread, TFollowNote::TKind::Reread}));
    EXPECT_EQ(View.Store().Count(), 11);
    EXPECT_EQ(View.LastRecordTime(), ""); // these records have no date or time
    Session.StopFollowing();
    EXPECT_FALSE(Session.Following());
}

// A followed folder, laid out as IIS lays it out (a folder per site): the log of a new day
// that appears in a site's folder, or in a site's folder made later, is followed from its start.
TEST_F(FollowViewTest, ANewDaysLogInAFollowedFolderIsPickedUp)
{
    Dir.Put("W3SVC1/u_ex261214.log", std::string(Header) + "/day1 200\n");
    ASSERT_TRUE(View.Open(PlanLoad({Dir.Path().string()})).Loaded);
    View.Refilter({});
    ASSERT_TRUE(Session.StartFollowing(Session.Plan().Folders, Events));
    const std::string newDay = "#Software: Microsoft Internet Information Services 10.0\n"
                               "#Fields: date time cs-uri-stem sc-status\n";
    Dir.Put("W3SVC1/u_ex261215.log", newDay + "2026-12-15 00:00:01 /day2 200\n");
    WaitForRows({"/day1", "/day2"});
    ASSERT_EQ(View.Store().Files().size(), 2u);
    EXPECT_EQ(View.FileText(1), "u_ex261215.log");
    EXPECT_EQ(View.LastRecordTime(), "2026-12-15 00:00:01");
    EXPECT_TRUE(View.Store().HasField(colDate));

    Dir.Put("W3SVC2/u_ex261215.log", newDay + "2026-12-15 00:00:02 /site2 200\n");
    WaitForRows({"/day1", "/day2", "/site2"});
    EXPECT_EQ(View.Store().Files().size(), 3u);
}

// Turning following off while its thread is stuck in a read (a share that stalls; here its
// report of new records does not return) does not hold the caller until the read returns.
// Following cannot start again meanwhile; an open goes on with a store of its own.
TEST_F(FollowViewTest, StoppingWhileTheReadIsStuckDoesNotWaitForIt)
{
    const std::string path = Dir.Put("u_ex261215.log", std::string(Header) + "/old 200\n");
    ASSERT_TRUE(View.Open(PlanLoad({path})).Loaded);
    View.Refilter({});
    // Shared with the follow thread, which is left running: it lives as long as that thread.
    struct TStuckRead {
        std::promise<void> Entered;
        std::promise<void> Release;
        std::shared_future<void> Released = Release.get_future().share();
        std::once_flag Once;
    };
    const auto read = std::make_shared<TStuckRead>();
    std::future<void> entered = read->Entered.get_future();
    std::atomic<bool> releasedYet{false};
    TFollowEvents stuck;
    stuck.Ready = [read] {
        std::call_once(read->Once, [&] { read->Entered.set_value(); });
        read->Released.wait();
    };
    ASSERT_TRUE(Session.StartFollowing({}, stuck));
    Append(path, "/new 200\n");
    ASSERT_EQ(entered.wait_for(10s), std::future_status::ready);
    // The read returns late, or when the test ends: calls that wait for it see releasedYet.
    std::promise<void> testEnded;
    std::thread releaser([&releasedYet, read, ended = testEnded.get_future()] {
        ended.wait_for(20s);
        releasedYet = true;
        read->Release.set_value();
    });
    struct TJoin {
        std::promise<void>& Ended;
        std::thread& Thread;
        ~TJoin()
        {
            Ended.set_value();
            Thread.join();
        }
    } join{testEnded, releaser};

    Session.StopFollowing();
    EXPECT_FALSE(releasedYet) << "stopping waited for the read";
    EXPECT_FALSE(Session.Following());
    EXPECT_FALSE(Session.StartFollowing({}, Events));
    const std::string other = Dir.Put("other.log", std::string(Header) + "/other 200\n");
    ASSERT_TRUE(View.Open(PlanLoad({other})).Loaded);
    View.Refilter({});
    EXPECT_FALSE(releasedYet) << "the open waited for the read";
    EXPECT_EQ(RowStems(), std::vector<std::string>{"/other"});
    ASSERT_TRUE(Session.StartFollowing({}, Events));
    Append(other, "/more 200\n");
    WaitForRows({"/other", "/more"});
}

// Statistics started while following grow with the new rows: their figures are those of a
// full count of the rows, also when the new rows land among the old ones of a sort.
TEST_F(FollowViewTest, StatisticsAddTheNewRowsToTheirCounts)
{
    const std::string fields = "#Fields: date time cs-uri-stem c-ip sc-status sc-bytes time-taken cs(User-Agent)\n";
    const std::string path = Dir.Put("u_ex261215.log", fields +
                                     "2026-12-15 10:00:00 /b 10.0.0.1 200 100 15 Mozilla\n"
                                     "2026-12-15 10:00:01 /a 10.0.0.2 404 0 3 Googlebot\n"
                                     "2026-12-15 10:02:00 /c 10.0.0.1 500 20 900 Mozilla\n");
    ASSERT_TRUE(View.Open(PlanLoad({path})).Loaded);
    TFilterSettings filter;
    filter.SearchText = "-status:304";
    View.Refilter(filter);
    View.Sort(colUriStem, false);
    ASSERT_TRUE(Session.StartFollowing({}, Events));
    std::promise<std::string> counted;
    View.StartStatistics([&](std::uint64_t, std::optional<TLogStatistics> Stats, std::exception_ptr) {
        counted.set_value(Stats ? StatisticsJson(*Stats) : std::string());
    });
    ASSERT_EQ(counted.get_future().wait_for(10s), std::future_status::ready);

    Append(path, "2026-12-15 10:03:00 /a 10.0.0.3 200 50 7 Mozilla\n"
                 "2026-12-15 10:03:00 /d 10.0.0.3 304 0 1 Mozilla\n"
                 "2026-12-15 11:30:00 /a 10.0.0.1 404 70000 120000 bingbot\n");
    WaitForRows({"/a", "/a", "/a", "/b", "/c"});
    ASSERT_TRUE(LastTaken.StatisticsGrew);
    const std::optional<TLogStatistics> grown = View.GrownStatistics();
    ASSERT_TRUE(grown.has_value());
    const std::optional<TLogStatistics> whole = View.ComputeStatistics();
    EXPECT_EQ(StatisticsJson(*grown), StatisticsJson(*whole));
    EXPECT_EQ(grown->Shown, 5);
}

} // namespace
