// SPDX-License-Identifier: MIT
#include "export/ExportFile.h"
#include "support/LogFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FilesIn(const std::filesystem::path& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The longest file name the test's folder takes (NAME_MAX on most file systems).
std::size_t LongestName(const std::filesystem::path& Folder)
{
    return static_cast<std::size_t>(::pathconf(Folder.c_str(), _PC_NAME_MAX));
}

struct stat StatOf(const std::string& Path)
{
    struct stat status {};
    EXPECT_EQ(::stat(Path.c_str(), &status), 0) << Path;
    return status;
}

// Sets the umask for the scope, so that the modes a test sees do not hang on the shell's.
class TScopedUmask {
public:
    explicit TScopedUmask(mode_t Mask) : FOld(::umask(Mask)) {}
    ~TScopedUmask() { ::umask(FOld); }
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t FOld;
};

// A GB18030 log: "新闻" is D0C2 CEC5, "引" D2FD.
const std::string Gb18030Log = "#Fields: date time cs-uri-stem cs(User-Agent) sc-status\n"
                               "2026-03-01 08:00:00 /\xD0\xC2\xCE\xC5.html a,\"b\" 200\n"
                               "2026-03-01 08:00:01 /x.html \xD2\xFD 404\n";

class ExportFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadBytes(FLog, Gb18030Log));
        ASSERT_EQ(FLog.Encoding(), TTextEncoding::Gb18030);
        FRows.Add(1);
        FRows.Add(0);
        FLayout.Format = efCsv;
        FLayout.RecordAndKind = false;
        FLayout.Columns = {colDate, colUriStem, colUserAgent, colStatus};
        FLayout.Encoding = FLog.Encoding();
    }

    TWebLog FLog;
    TIntegerList FRows;
    TExportLayout FLayout;
    TTempFile FFolder{""};
};

TEST_F(ExportFileTest, WritesTheRowsInTheirOrderAsUtf8Csv)
{
    const std::string target = (FFolder.Folder() / "out.csv").string();
    ASSERT_TRUE(ExportRecords(target, FLog, FRows, FLayout));
    EXPECT_EQ(ReadAll(target), "\xEF\xBB\xBF"
                               "date,cs-uri-stem,cs(user-agent),sc-status\r\n"
                               "2026-03-01,/x.html,\xE5\xBC\x95,404\r\n"
                               "2026-03-01,/\xE6\x96\xB0\xE9\x97\xBB.html,\"a,\"\"b\"\"\",200\r\n");
    EXPECT_EQ(FilesIn(FFolder.Folder()), (std::vector<std::string>{"out.csv", "test.log"}));
}

TEST_F(ExportFileTest, TsvKeepsTheLogsBytes)
{
    const std::string target = (FFolder.Folder() / "out.tsv").string();
    FLayout.Format = efTsv;
    ASSERT_TRUE(ExportRecords(target, FLog, FRows, FLayout));
    EXPECT_EQ(ReadAll(target), "date\tcs-uri-stem\tcs(user-agent)\tsc-status\n"
                               "2026-03-01\t/x.html\t\xD2\xFD\t404\n"
                               "2026-03-01\t/\xD0\xC2\xCE\xC5.html\ta,\"b\"\t200\n");
}

// A byte that needs quoting or escaping is found wherever it lies in a long field: in a
// block of sixteen, at a block's edges, and in the bytes after the last whole block.
TEST_F(ExportFileTest, QuotingAndEscapingFindTheirBytesAnywhereInAField)
{
    std::string log = "#Fields: cs-uri-query\n";
    std::vector<std::string> fields;
    for (const char special : {',', '"', '\\'})
        for (std::size_t at = 0; at < 40; ++at) {
            std::string field(40, 'q');
            field[at] = special;
            fields.push_back(field);
            log += field + '\n';
        }
    TWebLog wide;
    ASSERT_TRUE(LoadBytes(wide, log));
    TIntegerList rows;
    for (std::int32_t i = 0; i < wide.Count(); ++i)
        rows.Add(i);
    TExportLayout layout;
    layout.RecordAndKind = false;
    layout.Columns = {colUriQuery};
    std::string csv = "\xEF\xBB\xBF" "cs-uri-query\r\n", tsv = "cs-uri-query\n";
    for (const std::string& field : fields) {
        std::string quoted;
        for (const char ch : field)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        csv += field.find_first_of(",\"") == std::string::npos ? field : '"' + quoted + '"';
        csv += "\r\n";
        std::string escaped;
        for (const char ch : field)
            escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        tsv += escaped + '\n';
    }
    for (const TExportFormat format : {efCsv, efTsv}) {
        layout.Format = format;
        const std::string target = (FFolder.Folder() / "out").string();
        ASSERT_TRUE(ExportRecords(target, wide, rows, layout));
        EXPECT_EQ(ReadAll(target), format == efCsv ? csv : tsv);
    }
}

TEST_F(ExportFileTest, ACancelLeavesNoFileAndTheOldTargetAlone)
{
    TIntegerList many;
    for (int i = 0; i < 100000; ++i)
        many.Add(i % 2);
    const std::string target = (FFolder.Folder() / "out.csv").string();
    std::ofstream(target) << "older export";
    std::stop_source stop;
    std::vector<int> reported;
    EXPECT_FALSE(ExportRecords(target, FLog, many, FLayout, [&](int Value) {
        reported.push_back(Value);
        if (Value == 3)
            stop.request_stop();
    }, stop.get_token()));
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ReadAll(target), "older export");
    EXPECT_EQ(FilesIn(FFolder.Folder()), (std::vector<std::string>{"out.csv", "test.log"}));
}

// A replaced file keeps who may read it; a new one is made under the user's umask.
TEST_F(ExportFileTest, KeepsTheModeAndOwnerOfTheFileItReplaces)
{
    const TScopedUmask umask(022);
    const std::string target = (FFolder.Folder() / "private.csv").string();
    std::ofstream(target) << "older export";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // Root may give the old file away, and the export must give the new one back.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    ASSERT_TRUE(ExportRecords(target, FLog, FRows, FLayout));
    const struct stat status = StatOf(target);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4322u);
    }

    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const TScopedUmask scoped(mask);
        const std::string fresh = (FFolder.Folder() / ("new-" + std::to_string(mask) + ".csv")).string();
        ASSERT_TRUE(ExportRecords(fresh, FLog, FRows, FLayout));
        EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0666u & ~mask) << fresh;
    }
}

// A user who may replace a file but not give the new one its group: the old group's bits
// would go to the user's own group, so that group gets only what others get.
TEST_F(ExportFileTest, AGroupThatCannotBeKeptGetsWhatOthersGet)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr || nobody->pw_uid == 0)
        GTEST_SKIP() << "needs root and a user nobody";
    const TScopedUmask umask(022);
    ASSERT_EQ(::chmod(FFolder.Folder().c_str(), 0777), 0);
    const std::string target = (FFolder.Folder() / "shared.csv").string();
    std::ofstream(target) << "older export";
    ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0); // root's group may read, nobody else
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        try {
            ::_exit(ExportRecords(target, FLog, FRows, FLayout) ? 0 : 3);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const struct stat written = StatOf(target);
    EXPECT_EQ(written.st_uid, nobody->pw_uid);
    EXPECT_EQ(written.st_gid, nobody->pw_gid);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
}

// The temporary file beside the target needs a longer name; a target name as long as the
// folder allows must still be written.
TEST_F(ExportFileTest, ATargetNameOfTheLongestLengthIsWritten)
{
    std::string chinese;
    const std::size_t longest = LongestName(FFolder.Folder());
    while (chinese.size() + 3 <= longest - 4)
        chinese += "\xE4\xB8\xAD"; // 中
    for (const std::string& name : {std::string(longest - 4, 'e') + ".csv", chinese + ".csv"}) {
        SCOPED_TRACE(name.size());
        const std::string target = (FFolder.Folder() / name).string();
        ASSERT_TRUE(ExportRecords(target, FLog, FRows, FLayout));
        std::vector<std::string> expected{name, "test.log"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(FFolder.Folder()), expected);
        std::filesystem::remove(target);
    }
}

TEST_F(ExportFileTest, AFolderThatRefusesTheWriteIsAnError)
{
    // Even root may not create files in /sys; a missing folder fails the same way, and so does
    // a name longer than a folder allows.
    for (const std::string& target : {std::string("/sys/pelorin-export.csv"), (FFolder.Folder() / "gone" / "out.csv").string(),
                                      (FFolder.Folder() / std::string(LongestName(FFolder.Folder()) + 1, 'e')).string()}) {
        SCOPED_TRACE(target);
        try {
            ExportRecords(target, FLog, FRows, FLayout);
            ADD_FAILURE() << "no error";
        } catch (const EExportError& error) {
            EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        }
        std::error_code unreadable; // a name too long cannot even be looked up
        EXPECT_FALSE(std::filesystem::exists(target, unreadable));
    }
    EXPECT_EQ(FilesIn(FFolder.Folder()), (std::vector<std::string>{"test.log"}));
}

// A write that fails halfway (here the file size limit, as a full disk would) leaves no file.
TEST_F(ExportFileTest, AFailedWriteLeavesNoPartialFile)
{
    TIntegerList many;
    for (int i = 0; i < 200000; ++i)
        many.Add(i % 2);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string target = (FFolder.Folder() / "out.csv").string();
    std::string message;
    try {
        ExportRecords(target, FLog, many, FLayout);
    } catch (const EExportError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(message.find("未留下文件"), std::string::npos) << message;
    EXPECT_EQ(FilesIn(FFolder.Folder()), (std::vector<std::string>{"test.log"}));
}

} // namespace
