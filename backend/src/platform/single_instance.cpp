/*
 * Lets one process per folder and identifier own a file lock, while later starts pass their
 * working directory and arguments to it over a Unix socket. A start first picks the folder, then
 * runs startup_guard; the owner is expected to start a HandOverListener on the same folder and
 * identifier, because both sides derive the socket name from them. Sender and listener share one
 * frame format: kind, length, then the encoded record. Each side checks that its peer runs under
 * the same user before exchanging data. The listener serves connections one at a time on its own
 * thread.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lib/core/text.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

std::string lock_name(const std::string& identifier) { return identifier + "-startup-guard.lock"; }
std::string socket_name(const std::string& identifier) { return identifier + "-sic.sock"; }

// sun_path must hold the path and its terminator, so a path as long as the array is already
// refused rather than cut to a different name.
bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

// Splits milliseconds into the two timeval fields: 2500 becomes 2 s and 500000 µs. The limit
// applies to each send or receive call, not to a whole transfer.
void set_timeouts(int fd, std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A stream socket may take only part of the data, so the rest is sent until nothing remains.
// MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that could end the
// process; a timeout also ends in false.
bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Succeeds only with exactly n bytes: a peer that closes early (0 from recv) or a timeout gives
// false, and the buffer may then be partly filled.
bool read_all(int fd, char* data, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, data, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Lowest byte first whatever the host's byte order: 258 is written as 2, 1, 0, 0, and get_u32
// rebuilds it from the highest byte down.
void put_u32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::uint32_t get_u32(const char* p) {
    std::uint32_t v = 0;
    // The cast to unsigned char keeps bytes of 128 and above from being sign-extended into the
    // higher bits.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(p[k]);
    return v;
}

// Connects to the running instance and sends the record; false when nobody listens.
// What the peer answers, or whether it answers in time, does not matter.
bool hand_over_to_running_instance(const std::filesystem::path& socket_path, const std::string& record) {
    sockaddr_un addr;
    if (!fill_address(socket_path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a listener of our own user gets the folder and the arguments.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    set_timeouts(fd, std::chrono::milliseconds(3000));
    // Eight bytes of header precede the record, so a record of 10 bytes makes a frame of 18.
    std::string frame;
    put_u32(frame, kHandOverKind);
    put_u32(frame, static_cast<std::uint32_t>(record.size()));
    frame += record;
    if (write_all(fd, frame.data(), frame.size())) {
        char reply = 0;
        (void)read_all(fd, &reply, 1);
    }
    ::close(fd);
    return true;
}

// A real folder (no link) of this user that nobody else can enter.
bool private_folder(const std::filesystem::path& dir) {
    // lstat examines the path itself, so a link to a suitable folder is refused. Mode 0700 passes,
    // while 0750 leaves 050 after the mask and fails.
    struct stat st{};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

// Joins the folder and arguments with bars and ends with a NUL: "/home" with "a" and "b" becomes
// "/home|a|b" plus the NUL, which decode_hand_over cuts off again.
std::string encode_hand_over(const std::string& cwd, const std::vector<std::string>& args) {
    std::string out = cwd;
    out += '|';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += '|';
        out += args[i];
    }
    out += '\0';
    return out;
}

HandOverRecord decode_hand_over(std::string_view data) {
    if (auto nul = data.find('\0'); nul != std::string_view::npos) data = data.substr(0, nul);
    const std::string text = utf8_lossy(data);
    HandOverRecord rec;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The text after the last bar is added before the loop ends, so there is at least one piece
    // even for empty input and front() is valid.
    while (true) {
        std::size_t bar = text.find('|', start);
        pieces.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    rec.cwd = pieces.front();
    rec.args.assign(pieces.begin() + 1, pieces.end());
    return rec;
}

Result<std::filesystem::path> instance_folder(const std::string& identifier) {
    // A runtime folder that others share or own would let them hold the lock or take the
    // hand-over: it is passed over for the private one.
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt != nullptr && *rt != '\0' && private_folder(rt)) {
        return std::filesystem::path(rt);
    }
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    const std::filesystem::path dir = base / (identifier + "-" + std::to_string(::getuid()));
    // An existing folder is accepted here because a later start finds the one made earlier; its
    // owner and mode are checked below, since another user could have created it first.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail("create " + dir.string() + ": " + platform::os_error_text(errno));
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return fail("read " + dir.string() + ": " + platform::os_error_text(errno));
    if (!private_folder(dir)) return fail(dir.string() + " is not a private folder of this user");
    return dir;
}

GuardOutcome startup_guard(const std::filesystem::path& folder, const std::string& identifier, const std::string& record,
                           GuardTiming timing) {
    const std::filesystem::path lock_path = folder / lock_name(identifier);
    // Close-on-exec keeps started programs from inheriting the descriptor, which would hold the
    // lock after this process ends. O_NOFOLLOW refuses a link placed under the lock's name.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return GuardOutcome::Unguarded;
    // The kernel drops the lock when its last descriptor closes, so a crashed owner does not block
    // the next start even though the lock file remains.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return GuardOutcome::Owner;  // fd stays open for good
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return GuardOutcome::Unguarded;
    }
    const std::filesystem::path socket_path = folder / socket_name(identifier);
    const auto deadline = timing.now() + timing.deadline;
    while (true) {
        // The lock is tried again in each round because the owner may exit while we wait; the
        // hand-over can fail at first because an owner takes the lock before it listens. The
        // deadline is checked after both, so even a zero deadline allows one full attempt.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return GuardOutcome::Owner;
        if (hand_over_to_running_instance(socket_path, record)) return GuardOutcome::HandedOver;
        if (timing.now() >= deadline) return GuardOutcome::TimedOut;
        timing.pause(timing.poll);
    }
}

struct HandOverListener::Impl {
    int listen_fd = -1;
    int wake_fd = -1;  // written once to end the loop
    std::filesystem::path path;
    Callback on_record;
    std::thread thread;

    // Handles one connection; the caller closes the descriptor on every path. A bad peer, kind,
    // size or a short read ends it without a reply.
    void serve(int fd) const {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) return;
        // The loop serves nobody else meanwhile, so a silent client must not hold it indefinitely.
        set_timeouts(fd, std::chrono::milliseconds(2000));
        char header[8];
        if (!read_all(fd, header, sizeof header)) return;
        if (get_u32(header) != kHandOverKind) return;
        const std::uint32_t size = get_u32(header + 4);
        // Checked before the buffer is allocated, as the size comes from the peer.
        if (size > kHandOverMaxBytes) return;
        std::string data(size, '\0');
        if (!read_all(fd, data.data(), data.size())) return;
        // The callback runs on the listener thread, and the reply goes out only after it returns,
        // so a slow callback delays both the sender and later connections.
        on_record(decode_hand_over(data));
        const char reply = 1;
        (void)write_all(fd, &reply, 1);
    }

    void loop() {
        while (true) {
            pollfd p[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
            int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            // The wake descriptor is checked before accepting, so shutdown takes precedence over
            // connections still queued.
            if (r < 0 || (p[1].revents & POLLIN) != 0) break;
            if ((p[0].revents & POLLIN) == 0) continue;
            int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve(fd);
            ::close(fd);
        }
    }
};

Result<std::unique_ptr<HandOverListener>> HandOverListener::start(const std::filesystem::path& folder,
                                                                  const std::string& identifier, Callback on_record) {
    auto impl = std::make_unique<Impl>();
    impl->path = folder / socket_name(identifier);
    impl->on_record = std::move(on_record);
    sockaddr_un addr;
    if (!fill_address(impl->path, addr)) return fail("socket path too long: " + impl->path.string());
    impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl->listen_fd < 0) return fail("socket: " + platform::os_error_text(errno));
    // Only the lock holder gets here, so a socket file left behind is stale.
    ::unlink(impl->path.c_str());
    int rc = ::bind(impl->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Kept at once, because the close before the error message may change errno.
    const int bind_errno = errno;
    if (rc == 0) ::chmod(impl->path.c_str(), 0600);
    if (rc != 0) {
        ::close(impl->listen_fd);
        return fail("bind " + impl->path.string() + ": " + platform::os_error_text(bind_errno));
    }
    if (::listen(impl->listen_fd, 8) != 0) {
        const int e = errno;
        ::close(impl->listen_fd);
        return fail("listen " + impl->path.string() + ": " + platform::os_error_text(e));
    }
    impl->wake_fd = ::eventfd(0, EFD_CLOEXEC);
    if (impl->wake_fd < 0) {
        const int e = errno;
        ::close(impl->listen_fd);
        return fail("eventfd: " + platform::os_error_text(e));
    }
    // The thread keeps a plain pointer to the heap object, whose address stays the same when the
    // unique_ptr moves into the listener. It starts last, once both descriptors and the callback
    // are in place.
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->loop(); });
    return std::unique_ptr<HandOverListener>(new HandOverListener(std::move(impl)));
}

HandOverListener::HandOverListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The write wakes poll, and the join waits for a connection being served. Only then are the
// descriptors closed, since the loop still uses them until it ends. Destroying the listener from
// within its own callback would make the thread join itself.
HandOverListener::~HandOverListener() {
    const std::uint64_t one = 1;
    (void)!::write(impl_->wake_fd, &one, sizeof one);
    if (impl_->thread.joinable()) impl_->thread.join();
    ::close(impl_->wake_fd);
    ::close(impl_->listen_fd);
    ::unlink(impl_->path.c_str());
}

}  // namespace zr
