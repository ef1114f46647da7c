// SPDX-License-Identifier: MIT
#include "LogSession.h"

namespace {

// A store an abandoned load still writes into: never freed, and kept where a leak check finds
// it (the process is about to end anyway).
void LetGo(std::unique_ptr<TWebLog> Store)
{
    // The list itself is never destroyed either: at exit it would take the stores' last
    // pointers with it.
    static auto* const abandoned = new std::vector<TWebLog*>();
    abandoned->push_back(Store.release());
}

// A follow thread left in a read: the same.
void LetGo(std::unique_ptr<TFollowThread> Follower)
{
    static auto* const abandoned = new std::vector<TFollowThread*>();
    Follower->Detach();
    abandoned->push_back(Follower.release());
}

} // namespace

TLogSession::TLogSession(TWorkWaiter& Waiter) : FWork(Waiter) {}

TLogSession::~TLogSession()
{
    // Closing ends the program at once: a follow thread stuck in a read of a stalled share is
    // left running, with the store it writes into, as an abandoned load is.
    StopFollowing();
    if (FStopping && !FStopping->StopWithin(std::chrono::milliseconds(0))) {
        LetGo(std::move(FStopping)); // never joined, never freed
        LetGo(std::move(FStore));
    }
}

TLoadOutcome TLogSession::Load(const TLoadPlan& Plan)
{
    StopFollowing();
    SettleStoppedFollower();
    FPlan = Plan;
    FLoading = true;
    struct TLoadingScope {
        bool& Loading;
        ~TLoadingScope() { Loading = false; }
    } loading{FLoading};
    // Shared with the worker, which may outlive this call when closing abandons it.
    auto result = std::make_shared<TLoadOutcome>();
    TWebLog* store = FStore.get();
    try {
        const TBackgroundWork::TEnd end = FWork.Run([result, store, Plan](std::stop_token Stop, const TProgress&) {
            result->Loaded = store->LoadFromFiles(Plan, Stop);
            result->Stopped = Stop.stop_requested();
        });
        if (end == TBackgroundWork::TEnd::Abandoned) {
            // The reader still writes into the store: it is let go, and the session goes on
            // with an empty one.
            LetGo(std::move(FStore));
            FStore = std::make_unique<TWebLog>();
            TLoadOutcome abandoned;
            abandoned.Stopped = true;
            abandoned.Abandoned = true;
            return abandoned;
        }
    } catch (...) {
        result->Failure = std::current_exception();
    }
    return *result;
}

void TLogSession::Clear()
{
    StopFollowing();
    SettleStoppedFollower();
    FStore->Clear();
    FPlan = {};
}

bool TLogSession::StartFollowing(std::vector<std::string> Folders, TFollowEvents Events)
{
    if (FFollower || FLoading)
        return FFollower != nullptr;
    SettleStoppedFollower(false);
    if (FStopping)
        return false; // the last follow thread is still in its read: the store is not free yet
    if (!FStore->BeginFollowing())
        return false;
    FFollower = std::make_unique<TFollowThread>(*FStore, std::move(Folders), std::move(Events));
    if (!FFollower->Started()) {
        FFollower.reset();
        FStore->EndFollowing();
        return false;
    }
    return true;
}

void TLogSession::StopFollowing()
{
    if (!FFollower)
        return;
    // A thread in a read that no stop reaches (a stalled share) does not hold up the caller: it
    // is set aside, silent, and the store stays as it is until it must be emptied.
    if (!FFollower->StopWithin(TBackgroundWork::AbandonGrace)) {
        FStopping = std::move(FFollower);
        return;
    }
    FFollower.reset(); // joins: it has ended
    FStore->EndFollowing();
}

void TLogSession::SettleStoppedFollower(bool Empty)
{
    if (!FStopping)
        return;
    if (FStopping->StopWithin(std::chrono::milliseconds(0))) {
        FStopping.reset();
        FStore->EndFollowing();
    } else if (Empty) {
        // It may still write into the store when its read returns: the store is let go with it
        // and the session goes on with an empty one.
        LetGo(std::move(FStopping));
        LetGo(std::move(FStore));
        FStore = std::make_unique<TWebLog>();
    }
}
