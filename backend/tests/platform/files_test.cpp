#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Every file step refuses a path that the system would cut at its NUL, and touches nothing.
TEST(PlatformFiles, PathsHoldingNulAreRefusedBeforeTheSystemSeesThem) {
    test::TempDir tmp;
    test::write_file(tmp / "a", "kept");
    const fs::path cut = (tmp / "a").string() + std::string(1, '\0') + "/../b";
    const fs::path folder = (tmp / "d").string() + std::string(1, '\0') + "x";
    const std::string refused = "path contains a NUL character";

    EXPECT_EQ(platform::check_path(cut).error(), refused);
    EXPECT_TRUE(platform::check_path(tmp / "a").ok());
    EXPECT_EQ(platform::read_file(cut).error(), refused);
    EXPECT_EQ(platform::make_dirs(folder).error(), refused);
    EXPECT_EQ(platform::create_file_exclusive(cut, "new").error(), refused);
    for (const auto& [target, temp] : {std::pair{cut, tmp / "t.tmp"}, std::pair{tmp / "a", cut}}) {
        auto replaced = platform::replace_file(target, temp, "new");
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.failure().cause, refused);
    }
    EXPECT_EQ(test::read_file(tmp / "a"), "kept");
    EXPECT_FALSE(fs::exists(tmp / "d"));
    EXPECT_FALSE(fs::exists(tmp / "t.tmp"));
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A pipe with no writer or a device would block the reader or feed it without end: neither
// is read, and the answer comes at once.
TEST(PlatformFiles, OnlyRegularFilesAreRead) {
    test::TempDir tmp;
    const fs::path fifo = tmp / "settings.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(tmp / "folder");
    struct Case {
        fs::path path;
        std::string cause;
    };
    const Case cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {tmp / "folder", "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::read_file(c.path).error(), c.cause) << c.path;
        EXPECT_EQ(platform::ReadFile::open(c.path).error(), c.cause) << c.path;
    }
    // A system file that says it is empty is still read to its end.
    auto status = platform::read_file("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(PlatformFiles, ABoundedReadRefusesWhatIsOverItsBound) {
    test::TempDir tmp;
    test::write_file(tmp / "at", std::string(1000, 'a'));
    test::write_file(tmp / "over", std::string(1001, 'a'));
    EXPECT_EQ(platform::read_file(tmp / "at", 1000).value().size(), 1000u);
    EXPECT_EQ(platform::read_file(tmp / "over", 1000).error(), "file is larger than 1000 bytes");
    EXPECT_EQ(platform::read_file("/proc/self/status", 10).error(), "file is larger than 10 bytes");
    EXPECT_EQ(platform::read_file(tmp / "over").value().size(), 1001u);
}

// Until it is linked a pending file has no name, so a kill leaves nothing; dropped, it
// leaves nothing either.
TEST(PlatformFiles, APendingFileIsInvisibleUntilLinked) {
    test::TempDir tmp;
    {
        auto pending = platform::PendingFile::create(tmp.path());
        ASSERT_TRUE(pending.ok()) << pending.error();
        ASSERT_TRUE(pending->append("part").ok());
        EXPECT_TRUE(names_in(tmp.path()).empty());
        ASSERT_TRUE(pending->append("s").ok());
        ASSERT_TRUE(pending->link_as(tmp / "a").ok());
        EXPECT_EQ(pending->link_as(tmp / "a").error(), "File exists (os error 17)");
    }
    {
        auto dropped = platform::PendingFile::create_as(tmp / "b.tmp");
        ASSERT_TRUE(dropped.ok());
        ASSERT_TRUE(dropped->append("never").ok());
    }
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"a"});
    EXPECT_EQ(test::read_file(tmp / "a"), "parts");
}

// A replace that fails at either step leaves no temporary file behind.
TEST(PlatformFiles, AFailedReplaceLeavesNoTemporary) {
    test::TempDir tmp;
    fs::create_directories(tmp / "target" / "inner");
    auto renamed = platform::replace_file(tmp / "target", tmp / "t.tmp", "new");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.failure().step, platform::ReplaceError::Rename);
    EXPECT_EQ(renamed.error(), "rename to " + (tmp / "target").string() + ": " + renamed.failure().cause);

    // A write cut short, as by a full disk: in a child whose file size limit stops it.
    test::write_file(tmp / "kept", "old");
    pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto written = platform::replace_file(tmp / "kept", tmp / "k.tmp", std::string(5000, 'x'));
        const bool as_expected = !written.ok() && written.failure().step == platform::ReplaceError::Write &&
                                 written.error() == "write " + (tmp / "k.tmp").string() + ": File too large (os error 27)";
        ::_exit(as_expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut write was not reported as its step";
    EXPECT_EQ(test::read_file(tmp / "kept"), "old");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"kept", "target"}));
}

// Only the names this program writes, of processes that are gone, and only regular files.
TEST(PlatformFiles, LeftoversOfEndedProcessesAreRemoved) {
    test::TempDir tmp;
    const std::string live = std::to_string(::getpid());
    const char* gone[] = {".4194305-0.new", ".4194305-12.new"};
    const std::string kept[] = {".4194305.new", ".4194305-.new", ".4194305-01.new", ".04194305-0.new", ".x-0.new",
                                "." + live + "-0.new", "4194305-0.new", ".4194305-0.new.old", ".-1-0.new"};
    for (const char* name : gone) test::write_file(tmp / name, "partial");
    for (const auto& name : kept) test::write_file(tmp / name, "other");
    fs::create_directories(tmp / ".4194306-0.new");
    platform::remove_leftovers(tmp.path(), platform::kPendingFileLeftover, [&](long pid) { return pid == ::getpid(); });
    for (const char* name : gone) EXPECT_FALSE(fs::exists(tmp / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;
    EXPECT_TRUE(fs::is_directory(tmp / ".4194306-0.new"));
}

}  // namespace
}  // namespace zr
