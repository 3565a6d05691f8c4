/*
 * Tests how a second start of the program finds the running one and hands over its working folder
 * and arguments. startup_guard tries for an exclusive lock on a file named after the id; while
 * another holds it, the guard tries the id's socket, pausing between polls until a listener takes
 * the record, the lock comes free or the deadline passes. HandOverListener is the receiving end,
 * and instance_folder picks a folder private to the user. Tests play the other process by locking
 * through a descriptor of their own, since flock conflicts between separate opens even in one
 * process.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/env_var.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(HandOverRecord, EncodesFolderAndArgumentsJoinedByBars) {
    // The explicit length keeps the closing NUL in the expected string: 7 characters of folder, a
    // bar, 26 of program, a bar, 3 of argument and the NUL make 39.
    EXPECT_EQ(zr::encode_hand_over("/home/u", {"/usr/bin/lumatrope-zirerir", "a b"}),
              std::string("/home/u|/usr/bin/lumatrope-zirerir|a b\0", 39));
    EXPECT_EQ(zr::encode_hand_over("", {"prog"}), std::string("|prog\0", 6));
}

TEST(HandOverRecord, DecodesUpToTheFirstNulAndSplitsAtEveryBar) {
    struct Case {
        std::string data;
        std::string cwd;
        std::vector<std::string> args;
    };
    // Bars are not escaped, so an argument a|b comes back as two. Data without a NUL is taken
    // whole, a lone bar gives an empty folder and one empty argument, and invalid UTF-8 becomes
    // replacement characters, three for the encoded surrogate.
    const Case cases[] = {
        {std::string("/w|prog|x\0", 10), "/w", {"prog", "x"}},
        {std::string("/w|prog|a|b\0ignored|z", 21), "/w", {"prog", "a", "b"}},
        {"/w|prog", "/w", {"prog"}},
        {"/w", "/w", {}},
        {std::string("\0", 1), "", {}},
        {"|", "", {""}},
        {"/w\xff|p\xc3", "/w\xef\xbf\xbd", {"p\xef\xbf\xbd"}},
        {"/\xe2\x82\xac|\xed\xa0\x80", "/\xe2\x82\xac", {"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}},
    };
    for (const auto& c : cases) {
        auto rec = zr::decode_hand_over(c.data);
        EXPECT_EQ(rec.cwd, c.cwd) << c.data;
        EXPECT_EQ(rec.args, c.args) << c.data;
    }
}

struct Received {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<zr::HandOverRecord> records;
    void add(zr::HandOverRecord r) {
        std::lock_guard lock(mu);
        records.push_back(std::move(r));
        cv.notify_all();
    }
};

// The guard's clock: stands still until the guard pauses, then moves by the pause; `on_pause`
// lets a test act at a given poll.
struct FakeClock {
    // Starts at the epoch, so elapsed() is just the sum of the pauses.
    std::chrono::steady_clock::time_point at{};
    int pauses = 0;
    std::function<void(int)> on_pause = [](int) {};
    zr::GuardTiming timing(std::chrono::milliseconds deadline, std::chrono::milliseconds poll) {
        zr::GuardTiming t{deadline, poll};
        // Both callbacks hold this, so the clock must outlive the timing it hands out and stay in
        // place.
        t.now = [this] { return at; };
        t.pause = [this](std::chrono::milliseconds d) {
            at += d;
            // Called after the time has moved, with the pause's number counted from 1.
            on_pause(++pauses);
        };
        return t;
    }
    std::chrono::steady_clock::duration elapsed() const { return at - std::chrono::steady_clock::time_point{}; }
};

TEST(StartupGuard, FirstTakesTheLockSecondHandsOverItsRecord) {
    zr::test::TempDir tmp;
    const std::string id = "com.example.test";
    // The lock outlives the call: the second startup_guard below finds it held, though both run in
    // this process.
    ASSERT_EQ(zr::startup_guard(tmp.path(), id, "unused"), zr::GuardOutcome::Owner);
    EXPECT_TRUE(fs::exists(tmp / (id + "-startup-guard.lock")));

    Received got;
    // got is declared before the listener and so destroyed after it, which the callback's
    // reference needs.
    auto listener = zr::HandOverListener::start(tmp.path(), id, [&](zr::HandOverRecord r) { got.add(std::move(r)); });
    ASSERT_TRUE(listener.ok()) << listener.error();
    struct stat st{};
    ASSERT_EQ(::stat((tmp / (id + "-sic.sock")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // handed over at the first try, not after waiting on the lock
    FakeClock clock;
    EXPECT_EQ(zr::startup_guard(tmp.path(), id, zr::encode_hand_over("/w", {"prog", "a|b"}), clock.timing(5000ms, 25ms)),
              zr::GuardOutcome::HandedOver);
    EXPECT_LT(clock.elapsed(), 1s);
    EXPECT_EQ(clock.pauses, 0);
    std::unique_lock lock(got.mu);
    // The record may be delivered later than the guard's answer, hence the wait; the predicate
    // also covers one that came already. 30 s is only a ceiling.
    ASSERT_TRUE(got.cv.wait_for(lock, 30s, [&] { return !got.records.empty(); }));
    EXPECT_EQ(got.records[0].cwd, "/w");
    EXPECT_EQ(got.records[0].args, (std::vector<std::string>{"prog", "a", "b"}));
}

// A lock held by someone who never listens: the start gives up at the deadline.
TEST(StartupGuard, TimesOutWhenTheHolderNeverListens) {
    zr::test::TempDir tmp;
    const std::string id = "com.example.held";
    int fd = ::open((tmp / (id + "-startup-guard.lock")).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A stale socket file nobody listens on does not count as a running instance.
    std::ofstream(tmp / (id + "-sic.sock")) << "";
    FakeClock clock;
    // Twelve pauses of 25 ms bring the fake clock to exactly 300 ms.
    EXPECT_EQ(zr::startup_guard(tmp.path(), id, "x", clock.timing(300ms, 25ms)), zr::GuardOutcome::TimedOut);
    const auto took = clock.elapsed();
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(took, 300ms) << "gives up at the first poll past the deadline";
    ::close(fd);
}

TEST(StartupGuard, GoesOnAsOwnerWhenTheHolderEndsMeanwhile) {
    zr::test::TempDir tmp;
    const std::string id = "com.example.ends";
    int fd = ::open((tmp / (id + "-startup-guard.lock")).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // the holder ends after the guard's sixth poll
    FakeClock clock;
    // Closing the only descriptor drops the flock. That happens inside the sixth pause, so the
    // next try gets the lock and no seventh pause follows.
    clock.on_pause = [fd](int n) {
        if (n == 6) ::close(fd);
    };
    EXPECT_EQ(zr::startup_guard(tmp.path(), id, "x", clock.timing(3000ms, 25ms)), zr::GuardOutcome::Owner);
    EXPECT_EQ(clock.pauses, 6);
}

TEST(StartupGuard, WithoutAUsableLockFileStartsUnguarded) {
    zr::test::TempDir tmp;
    // A plain file where the folder should be makes the lock file impossible to open; the guard
    // then lets the start go on without one.
    std::ofstream(tmp / "file") << "";
    EXPECT_EQ(zr::startup_guard(tmp / "file", "com.example.x", "x"), zr::GuardOutcome::Unguarded);
}

TEST(HandOverListener, IgnoresRecordsOfAnotherKindOrOversized) {
    zr::test::TempDir tmp;
    const std::string id = "com.example.kind";
    Received got;
    auto listener = zr::HandOverListener::start(tmp.path(), id, [&](zr::HandOverRecord r) { got.add(std::move(r)); });
    ASSERT_TRUE(listener.ok()) << listener.error();
    // Writes a frame by hand: kind and body size as four bytes each, lowest byte first, then the
    // body.
    auto send_raw = [&](std::uint32_t kind, std::uint32_t size, const std::string& body) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string p = (tmp / (id + "-sic.sock")).string();
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::string frame;
        for (int k = 0; k < 4; ++k) frame += static_cast<char>((kind >> (8 * k)) & 0xFF);
        for (int k = 0; k < 4; ++k) frame += static_cast<char>((size >> (8 * k)) & 0xFF);
        frame += body;
        (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // Waiting up to 2 s for a reply byte or a close gives the listener time to deal with this
        // frame before the next is sent.
        char reply = 0;
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        (void)::recv(fd, &reply, 1, 0);
        ::close(fd);
    };
    send_raw(1541, 4, std::string("/a|\0", 4));
    send_raw(1542, static_cast<std::uint32_t>(zr::kHandOverMaxBytes + 1), "/b|p");
    // The good record goes last, so its arrival shows that the listener outlived the two refused
    // ones, and a count of one that neither was delivered.
    send_raw(1542, 5, std::string("/c|p\0", 5));
    std::unique_lock lock(got.mu);
    ASSERT_TRUE(got.cv.wait_for(lock, 30s, [&] { return !got.records.empty(); }));
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(got.records[0].cwd, "/c");
}

TEST(InstanceFolder, PrefersTheRuntimeFolderElseAPrivateTemporaryOne) {
    zr::test::TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0700), 0);  // as the session's runtime folder is
    zr::test::EnvVar runtime_dir("XDG_RUNTIME_DIR", tmp.path().string());
    zr::test::EnvVar tmpdir("TMPDIR", tmp.path().string());
    auto f = zr::instance_folder("com.example.app");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(*f, tmp.path());

    ::unsetenv("XDG_RUNTIME_DIR");  // both guards put back what was there
    // With no runtime folder set, the private one is created under TMPDIR and named from the id
    // and the user id.
    const fs::path expected = tmp / ("com.example.app-" + std::to_string(::getuid()));
    f = zr::instance_folder("com.example.app");
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(*f, expected);
    struct stat st{};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Somebody else's folder in the way: open to others, or a link.
    ::chmod(expected.c_str(), 0755);
    // An existing folder with wider rights is refused, not tightened.
    EXPECT_FALSE(zr::instance_folder("com.example.app").ok());
    fs::create_directories(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / ("com.example.link-" + std::to_string(::getuid())));
    EXPECT_FALSE(zr::instance_folder("com.example.link").ok());
}

// A shared runtime folder, or one of another user, is passed over for the private one.
TEST(InstanceFolder, ARuntimeFolderOthersShareOrOwnIsNotUsed) {
    zr::test::TempDir tmp;
    zr::test::EnvVar tmpdir("TMPDIR", tmp.path().string());
    const fs::path shared = tmp / "shared";
    const fs::path foreign = tmp / "foreign";
    fs::create_directories(shared);
    fs::create_directories(foreign);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(foreign.c_str(), 0700), 0);
    // Giving a folder away takes privilege; without it the foreign case is skipped and the shared
    // one still runs.
    const bool can_chown = ::chown(foreign.c_str(), ::getuid() + 1, ::getgid()) == 0;
    const fs::path expected = tmp / ("com.example.app-" + std::to_string(::getuid()));
    for (const fs::path& runtime : {shared, foreign}) {
        if (runtime == foreign && !can_chown) continue;
        zr::test::EnvVar runtime_dir("XDG_RUNTIME_DIR", runtime.string());
        auto f = zr::instance_folder("com.example.app");
        ASSERT_TRUE(f.ok()) << f.error();
        EXPECT_EQ(*f, expected) << runtime;
    }
}

// The hand-over carries the working folder and the arguments: a lock held with a listener of
// another user id (here a child that listens after giving up root) gets none of it.
TEST(StartupGuard, SendsNothingToAListenerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    zr::test::TempDir tmp;
    const std::string id = "com.example.foreign";
    int lock = ::open((tmp / (id + "-startup-guard.lock")).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // ready tells the parent that the child is listening; got carries a byte if the child receives
    // anything.
    int ready[2], got[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(got), 0);
    const fs::path sock = tmp / (id + "-sic.sock");
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        // Binding comes before the user change, while the child still has root's access to the
        // folder.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
        ::chmod(sock.c_str(), 0777);
        // The peer sees the user of listen().
        if (::setuid(65534) != 0 || ::listen(fd, 8) != 0) ::_exit(1);
        (void)!::write(ready[1], "r", 1);
        // Loops because the guard may connect again at a later poll. A connection closed without
        // data makes recv return 0 and reports nothing.
        for (;;) {
            int c = ::accept(fd, nullptr, nullptr);
            char b;
            if (c >= 0 && ::recv(c, &b, 1, 0) == 1) (void)!::write(got[1], "d", 1);
            if (c >= 0) ::close(c);
        }
    }
    ASSERT_GT(child, 0);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    EXPECT_EQ(zr::startup_guard(tmp.path(), id, zr::encode_hand_over("/secret", {"prog"}), {300ms, 25ms}),
              zr::GuardOutcome::TimedOut);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(got[1]);
    // End of file comes only when each write end is closed, so the child is killed and reaped and
    // got[1] closed before this read; otherwise it would block. A received record would give 1
    // instead of 0.
    char d = 0;
    EXPECT_EQ(::read(got[0], &d, 1), 0) << "the record reached the other user";
    for (int fd : {ready[0], ready[1], got[0], lock}) ::close(fd);
}

}  // namespace
