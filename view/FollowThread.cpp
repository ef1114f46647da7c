// SPDX-License-Identifier: MIT
#include "FollowThread.h"

#include "logstore/LogSources.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& Path)
{
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A plain log that IIS starts (at midnight, or at its size limit).
bool IsNewLogName(const std::string& Name)
{
    return Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".log") == 0 && HasLogFileName(Name);
}

} // namespace

TFollowThread::TFollowThread(TWebLog& Store, std::vector<std::string> Folders, TFollowEvents Events)
    : FStore(Store), FFolders(std::move(Folders)), FEvents(std::move(Events))
{
    // Read here, on the front's thread, which publishes new files (TWebLog::PublishAppended).
    for (const TLogFile& file : FStore.Files())
        FListed.insert(file.FileName);
    for (const TLoadFailure& failure : FStore.Failures())
        FListed.insert(failure.FileName);
    FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FStopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FInotify < 0 || FStopFd < 0)
        return;
    FThread = std::make_unique<THelperThread>(std::function<void()>([this, end = FEnd] {
        struct TTellEnd { // however the thread ends
            TEnd& End;
            ~TTellEnd()
            {
                const std::lock_guard lock(End.Lock);
                End.Done = true;
                End.Ended.notify_all();
            }
        } tellEnd{*end};
        try {
            Run();
        } catch (const std::exception&) {
            // Memory ran out outside the store's reading (which keeps what it read): following ends.
            try {
                if (FEvents.Notes && !FMuted)
                    FEvents.Notes({{TFollowNote::TKind::OutOfMemory, {}, {}}});
            } catch (const std::exception&) {
            }
        }
    }));
}

TFollowThread::~TFollowThread()
{
    Stop();
    FThread.reset(); // joins
    if (FInotify >= 0)
        ::close(FInotify);
    if (FStopFd >= 0)
        ::close(FStopFd);
}

void TFollowThread::Stop()
{
    if (FStopFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FStopFd, &one, sizeof one);
    }
}

bool TFollowThread::StopWithin(std::chrono::milliseconds Grace)
{
    Stop();
    std::unique_lock lock(FEnd->Lock);
    if (FEnd->Ended.wait_for(lock, Grace, [&] { return FEnd->Done; }))
        return true;
    FMuted = true;
    return false;
}

void TFollowThread::Run()
{
    constexpr std::uint32_t changes =
        IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
    std::map<int, std::string> folders; // watch descriptor -> the folder as spelled
    std::set<int> pickUp;               // the followed folders and those under them
    const auto watch = [&](const std::string& Folder) {
        const int wd = ::inotify_add_watch(FInotify, Folder.c_str(), changes);
        if (wd >= 0)
            folders.emplace(wd, Folder);
        return wd;
    };
    for (const std::string& path : FStore.FollowedPaths())
        watch(FolderOf(path));
    const auto readAndTell = [&](const std::vector<std::string>* Names) {
        const std::vector<TFollowNote> notes = FStore.ReadAppended(Names);
        if (FMuted)
            return;
        if (!notes.empty() && FEvents.Notes)
            FEvents.Notes(notes);
        if (FStore.WaitingRecords() > 0 && FEvents.Ready)
            FEvents.Ready();
    };
    // A followed folder and every folder under it (IIS writes a folder per site): a new log in
    // any of them is followed, and a folder made later is watched from when it appears. The
    // logs found in a tree that are not followed yet are added and their names put in Found.
    const auto pickUpTree = [&](const std::string& Root, std::vector<std::string>& Found) {
        const auto pickUpFolder = [&](const std::string& Folder) {
            if (const int wd = watch(Folder); wd >= 0)
                pickUp.insert(wd);
        };
        pickUpFolder(Root);
        std::error_code error;
        const auto options = std::filesystem::directory_options::skip_permission_denied;
        for (std::filesystem::recursive_directory_iterator it(Root, options, error), end; !error && it != end;
             it.increment(error)) {
            const std::string path = it->path().string();
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
                pickUpFolder(path);
            } else if (it->is_regular_file(typeError) && IsNewLogName(it->path().filename().string()) &&
                       FListed.count(path) == 0 && FStore.AddFollowedFile(path)) {
                watch(FolderOf(path));
                Found.push_back(it->path().filename().string());
            }
        }
    };
    // What was written between the load and now, also logs that appeared meanwhile: those
    // the load did not list, or named as failures.
    std::vector<std::string> found;
    for (const std::string& folder : FFolders)
        pickUpTree(folder, found);
    readAndTell(nullptr);

    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        pollfd waits[2] = {{FInotify, POLLIN, 0}, {FStopFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        std::vector<std::string> names; // the files that changed, by name
        bool everything = false;
        while (true) {
            const ssize_t got = ::read(FInotify, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    everything = true;
                    continue;
                }
                if (event->len == 0)
                    continue;
                const std::string name(event->name);
                if ((event->mask & IN_ISDIR) != 0) {
                    if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && pickUp.count(event->wd) != 0)
                        pickUpTree((std::filesystem::path(folders[event->wd]) / name).string(), names);
                    continue;
                }
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && pickUp.count(event->wd) != 0 &&
                    IsNewLogName(name)) {
                    const std::string path = (std::filesystem::path(folders[event->wd]) / name).string();
                    if (FStore.AddFollowedFile(path))
                        watch(FolderOf(path));
                }
                names.push_back(name);
            }
        }
        if (everything)
            readAndTell(nullptr);
        else if (!names.empty())
            readAndTell(&names);
    }
}
