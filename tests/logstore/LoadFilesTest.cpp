// SPDX-License-Identifier: MIT
// Files that cannot be read, stopping a load, and the encoding a load detects.
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::string_view SmallLog = "#Fields: date cs-uri-stem\n2026-01-01 /a.html\n";

TEST(LoadFiles, WhatCannotBeReadGivesAnEmptyStoreAndTheCause)
{
    TTempFile folder("");
    struct TCase {
        std::string Path;
        int Error;
    };
    const TCase cases[] = {
        {(folder.Folder() / "missing.log").string(), ENOENT},
        {folder.Folder().string(), EISDIR},
        // Opens, but every read fails: the same as a file that vanishes under the reader.
        {"/proc/self/mem", EIO},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TWebLog log;
        ASSERT_TRUE(LoadBytes(log, SmallLog));
        EXPECT_FALSE(log.LoadFromFile(c.Path));
        EXPECT_EQ(log.Count(), 0);
        EXPECT_EQ(log.GetRecord(0), nullptr);
        EXPECT_EQ(DeclaredColumns(log), "00000000000000");
        EXPECT_EQ(log.FileName(), c.Path);
        EXPECT_EQ(log.FileError(), c.Error);
    }
}

TEST(LoadFiles, GetRecordOutsideTheStoreIsNull)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, SmallLog));
    EXPECT_NE(log.GetRecord(0), nullptr);
    EXPECT_EQ(log.GetRecord(-1), nullptr);
    EXPECT_EQ(log.GetRecord(log.Count()), nullptr);
}

TEST(LoadFiles, AStoppedLoadLeavesAnEmptyStore)
{
    TWebLog log;
    std::stop_source stop;
    stop.request_stop();
    TTempFile file(SmallLog);
    EXPECT_FALSE(log.LoadFromFile(file.Path(), stop.get_token()));
    EXPECT_EQ(log.Count(), 0);
}

// A FIFO in a fresh folder, and a writer for it on a thread of its own.
class TFifo {
public:
    TFifo() : FFolder("")
    {
        FPath = (FFolder.Folder() / "live.log").string();
        if (::mkfifo(FPath.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO");
    }
    ~TFifo()
    {
        if (FWriter.joinable())
            FWriter.join();
    }
    const std::string& Path() const { return FPath; }

    // Opens the FIFO for writing, writes Bytes, waits until the reader has taken them and
    // for Close (when Pause), and closes it.
    void Write(std::string Bytes, bool Pause)
    {
        FWriter = std::thread([this, Bytes = std::move(Bytes), Pause] {
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            for (std::size_t done = 0; done < Bytes.size();) {
                const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            for (int unread = 1; ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            FWritten.set_value();
            if (Pause)
                FClose.get_future().wait();
            ::close(fd);
        });
    }
    void WaitWritten() { FWritten.get_future().wait(); }
    void Close() { FClose.set_value(); }

private:
    TTempFile FFolder;
    std::string FPath;
    std::thread FWriter;
    std::promise<void> FWritten;
    std::promise<void> FClose;
};

// A load stopped on another thread must return, however long the source keeps it waiting.
// BeforeStop waits until the load is where it should be stopped; Unblock runs only when the
// load does not return, so that the test can end. The bound is generous: it tells a hang
// from a slow machine, it measures no speed.
void ExpectStopEndsLoad(const std::string& Path, const std::function<void()>& BeforeStop,
                        const std::function<void()>& Unblock)
{
    TWebLog log;
    ASSERT_TRUE(LoadBytes(log, SmallLog));
    std::stop_source stop;
    std::promise<bool> result;
    std::future<bool> loaded = result.get_future();
    std::thread loader([&] { result.set_value(log.LoadFromFile(Path, stop.get_token())); });
    BeforeStop();
    stop.request_stop();
    const bool returned = loaded.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        Unblock();
    loader.join();
    EXPECT_TRUE(returned) << "the load did not return after a stop";
    EXPECT_FALSE(loaded.get());
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.GetRecord(0), nullptr);
    EXPECT_EQ(DeclaredColumns(log), "00000000000000");
}

TEST(LoadFiles, AStopEndsTheLoadOfAFifoWhoseWriterPauses)
{
    TFifo fifo;
    fifo.Write("#Fields: date cs-uri-stem\nd1 /a.html\nd2 /b.html\n", true);
    // Stopped once the reader has taken what was written and waits for more.
    ExpectStopEndsLoad(
        fifo.Path(),
        [&] {
            fifo.WaitWritten();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        [&] { fifo.Close(); });
    fifo.Close();
}

TEST(LoadFiles, AStopEndsTheLoadOfAFifoWhoseWriterNeverComes)
{
    TFifo fifo;
    // Nothing to wait for: the load waits in open (or poll) from the start.
    ExpectStopEndsLoad(
        fifo.Path(), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); },
        [&] { fifo.Write("", false); });
}

TEST(LoadFiles, AFifoIsReadUntilItsWriterCloses)
{
    TFifo fifo;
    fifo.Write("#Fields: date cs-uri-stem\nd1 /a.html\nd2 /b.html\nd3 /c.html", false);
    TWebLog log;
    ASSERT_TRUE(log.LoadFromFile(fifo.Path()));
    ASSERT_EQ(log.Count(), 3);
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/a.html");
    EXPECT_EQ(FieldOf(log, 2, colDate), "d3");
    EXPECT_EQ(FieldOf(log, 2, colUriStem), "/c.html");
}

// A server appends to today's log while it loads: what was appended after the file was
// opened is not read, whatever room the buffer has.
TEST(LoadFiles, ARegularFileIsReadUpToItsSizeAtOpen)
{
    const std::string atOpen = "#Fields: date cs-uri-stem\nd1 /a.html\nd2 /b.ht";
    for (const std::size_t appended : {std::size_t{6}, std::size_t{3} << 20}) {
        SCOPED_TRACE(appended);
        TTempFile file(atOpen);
        TFileText text;
        ASSERT_EQ(text.Open(file.Path()), TFileText::TStatus::Reading);
        std::ofstream(file.Path(), std::ios::binary | std::ios::app) << "ml\nd3 /" << std::string(appended, 'x');
        text.Read({});
        const TFileText::TReady ready = text.WaitBeyond(0);
        EXPECT_TRUE(ready.Finished);
        EXPECT_EQ(text.Status(), TFileText::TStatus::Read);
        ASSERT_EQ(ready.Bytes, atOpen.size());
        EXPECT_EQ(std::string_view(text.Data(), ready.Bytes), atOpen);
        EXPECT_EQ(text.ExpectedSize(), atOpen.size());
    }
}

TEST(LoadFiles, EncodingIsUtf8OnlyWhenEveryByteReadIsUtf8)
{
    struct TCase {
        const char* Name;
        std::string Text;
        TTextEncoding Encoding;
    };
    const std::string header = "#Fields: date cs-uri-stem\n";
    const TCase cases[] = {
        {"ascii", header + "d /a.html\n", TTextEncoding::Utf8},
        {"utf-8 chinese", header + "d /新闻/图片.html\n", TTextEncoding::Utf8},
        {"gb18030 chinese", header + "d /\xD0\xC2\xCE\xC5.html\n", TTextEncoding::Gb18030},
        {"overlong form", header + "d /\xC0\xAF.html\n", TTextEncoding::Gb18030},
        {"surrogate", header + "d /\xED\xA0\x80.html\n", TTextEncoding::Gb18030},
        {"cut at the end", header + "d /\xE6\x96", TTextEncoding::Gb18030},
        {"byte-order mark wins", "\xEF\xBB\xBF" + header + "d /\xD0\xC2.html\n", TTextEncoding::Utf8},
        {"after ctrl-z", header + "d /a.html\n\x1A\xD0\xC2\n", TTextEncoding::Utf8},
        // Reading ends at a data line before any fields directive: what follows is not read.
        {"after the end of reading", "d /a.html\n#Fields: date\n\xD0\xC2\n", TTextEncoding::Utf8},
        {"in the line that ends reading", "d /\xD0\xC2.html\n", TTextEncoding::Gb18030},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWebLog log;
        LoadBytes(log, c.Text);
        EXPECT_EQ(log.Encoding(), c.Encoding);
    }
}

TEST(LoadFiles, TheStoreKeepsItsTextWhenTheFileChanges)
{
    TWebLog log;
    TTempFile file(SmallLog);
    ASSERT_TRUE(log.LoadFromFile(file.Path()));
    {
        std::ofstream rewrite(file.Path(), std::ios::binary | std::ios::trunc);
        rewrite << "#Fields: date\n";
    }
    EXPECT_EQ(FieldOf(log, 0, colUriStem), "/a.html");
}

} // namespace
