/*
 * Reads and writes whole files through descriptors and reports failures as system error texts.
 * Reads go through open_regular, which turns away folders, pipes and devices. Writes go through
 * PendingFile: the data collects in a file without a name, or under a temporary one where that is
 * impossible, is synced, and then appears under its final name through link_as, which keeps an
 * existing file, or replace, which takes its place. A PendingFile destroyed before that leaves
 * nothing behind, and remove_leftovers clears temporary names whose process ended too early to do
 * so.
 */
#include "platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::platform {

std::string os_error_text(int code) {
    char buf[256];
    // GNU strerror_r may answer a static text instead of filling buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    std::string s = text != nullptr ? text : "Unknown error";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

namespace {

// Must directly follow the failed call, since a later call may overwrite errno.
Error errno_error() { return Error{os_error_text(errno)}; }

// Gives 0 or the errno of the failure. write may accept fewer bytes than offered, so the rest is
// offered again until data is empty.
int write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Syncing a folder makes a new or renamed entry in it last through a crash; syncing the file alone
// does not cover its name. An empty dir comes from a path without a folder part and means the
// current one.
int fsync_dir(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // errno is kept before close can change it.
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Closes its descriptor on leaving the scope. Code that passes the descriptor on sets fd to -1
// first; a copied Fd would close the same descriptor twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A file of no name in dir (O_TMPFILE), or -1 with errno when the file system has none.
// Linking it needs /proc (without it only a privileged process may link by descriptor).
int open_unnamed(const std::filesystem::path& dir, unsigned mode) {
    // Looked up once and kept for the life of the process.
    static const bool proc_fds = ::access("/proc/self/fd", X_OK) == 0;
    if (!proc_fds) {
        // The same errno as from a file system without unnamed files, so the caller needs one
        // fallback for both.
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Gives the unnamed file fd the name path; errno or 0. Never replaces a file.
int link_unnamed(int fd, const std::filesystem::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat go through the /proc entry to the open file; without it the
    // link would be to the entry itself.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Opens path for reading without waiting for a writer or a device, and keeps it only when it
// is a regular file.
Result<int> open_regular(const std::filesystem::path& path, struct stat& st) {
    ZR_TRY(check_path(path));
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) return errno_error();
    // Asks the open descriptor, not the path, so the file examined is the one that will be read
    // even if the name is moved meanwhile.
    if (::fstat(f.fd, &st) != 0) return errno_error();
    if (S_ISDIR(st.st_mode)) return Error{os_error_text(EISDIR)};
    if (!S_ISREG(st.st_mode)) return Error{kNotRegularFile};
    // Takes the descriptor out of f, which would close it on return; the caller now owns it.
    return std::exchange(f.fd, -1);
}

Error too_large(std::size_t max_bytes) { return Error{"file is larger than " + std::to_string(max_bytes) + " bytes"}; }

}  // namespace

Status check_path(const std::filesystem::path& path) {
    // c_str() ends at the first NUL, so such a path would silently name another file.
    if (path.native().find('\0') != std::string::npos) return Error{"path contains a NUL character"};
    return {};
}

Status make_dirs(const std::filesystem::path& dir, unsigned mode) {
    ZR_TRY(check_path(dir));
    if (dir.empty()) return {};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return Error{os_error_text(EEXIST)};
    }
    // Just a missing folder is made; a refusal or a file in the middle of the path is reported.
    if (errno != ENOENT) return errno_error();
    std::filesystem::path parent = dir.parent_path();
    // Parents come first: for "a/b/c" it makes "a", then "a/b", then "a/b/c", with the same mode.
    // The root is its own parent, and the comparison ends the recursion there.
    if (!parent.empty() && parent != dir) ZR_TRY(make_dirs(parent, mode));
    // EEXIST is accepted because another process may have made the folder since the first stat;
    // the second stat then tells whether it really is one.
    if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno_error();
    if (::stat(dir.c_str(), &st) != 0) return errno_error();
    if (!S_ISDIR(st.st_mode)) return Error{os_error_text(EEXIST)};
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    struct stat st {};
    auto opened = open_regular(path, st);
    if (!opened) return std::move(opened).take_error();
    Fd f{*opened};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Spares the allocation for a file already known to be too large; one that grows while being
    // read is caught further down.
    if (size > max_bytes) return too_large(max_bytes);
    // Read straight into the answer: one more byte than the size seen tells a file that grew.
    // Files of /proc and /sys say 0 and are read in steps.
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == out.size()) {
            if (filled > max_bytes) return too_large(max_bytes);
            // A file that reports size 0 starts with a 1-byte buffer, goes to 65536 and then
            // doubles. A limit caps this at one byte above it, enough to see that it was passed:
            // with a limit of 100 the second buffer has 101 bytes.
            std::size_t grown = std::max<std::size_t>(filled * 2, 65536);
            if (max_bytes != kUnbounded) grown = std::min(grown, max_bytes + 1);
            out.resize(grown);
        }
        ssize_t n = ::read(f.fd, out.data() + filled, out.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > max_bytes) return too_large(max_bytes);
    // Cuts off the spare byte and the unused part of the last step.
    out.resize(filled);
    return out;
}

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
    struct stat st {};
    auto opened = open_regular(path, st);
    if (!opened) return std::move(opened).take_error();
    ReadFile f(*opened);
    // Size and time come from the fstat made at opening and are what unchanged() compares with.
    f.size_ = static_cast<std::uint64_t>(st.st_size);
    f.mtime_ns_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

// The source is left with -1, so its destructor closes nothing.
ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), mtime_ns_(other.mtime_ns_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        mtime_ns_ = other.mtime_ns_;
    }
    return *this;
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Fills buf up to n bytes and gives less just at the end of the file. pread leaves the
// descriptor's position alone, so this does not disturb read().
Result<std::size_t> ReadFile::read_at(std::uint64_t offset, char* buf, std::size_t n) const {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Makes one successful read from the current position and may give fewer than n bytes before the
// end; 0 for n above 0 means the end.
Result<std::size_t> ReadFile::read(char* buf, std::size_t n) const {
    for (;;) {
        ssize_t r = ::read(fd_, buf, n);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno != EINTR) return errno_error();
    }
}

Result<std::FILE*> ReadFile::stream() const {
    // The stream gets a duplicate, so fclose does not close fd_. Both share one file position,
    // however: reading the stream moves read() along too.
    Fd copy{::fcntl(fd_, F_DUPFD_CLOEXEC, 0)};
    if (copy.fd < 0) return errno_error();
    std::FILE* fp = ::fdopen(copy.fd, "rb");
    if (fp == nullptr) return errno_error();
    // fdopen has taken the descriptor over, and the caller closes it with fclose.
    copy.fd = -1;
    return fp;
}

// Looks at the open file, not its path: changes made in place show, a new file put under the same
// name does not. A failed fstat counts as changed.
bool ReadFile::unchanged() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return static_cast<std::uint64_t>(st.st_size) == size_ && mtime == mtime_ns_;
}

Result<PendingFile> PendingFile::open(std::filesystem::path tmp, unsigned mode, bool exclusive) {
    ZR_TRY(check_path(tmp));
    PendingFile f;
    f.tmp_ = std::move(tmp);
    f.fd_ = open_unnamed(f.tmp_.parent_path(), mode);
    if (f.fd_ < 0) {
        // An exclusive open fails on an existing name, the other kind empties it. O_NOFOLLOW
        // refuses a symbolic link under that name instead of writing through it.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
        f.fd_ = ::open(f.tmp_.c_str(), flags, static_cast<mode_t>(mode));
        if (f.fd_ < 0) return errno_error();
        // Set only after the open succeeded, so a file that was already there and blocked an
        // exclusive open is not deleted by drop().
        f.named_ = true;
    }
    // The umask may have removed bits from mode at creation, and a reused file keeps its old ones.
    if (::fchmod(f.fd_, static_cast<mode_t>(mode)) != 0) return errno_error();
    return f;
}

Result<PendingFile> PendingFile::create(const std::filesystem::path& dir, unsigned mode) {
    ZR_TRY(check_path(dir));
    // Gives names such as ".812-0.new" for process 812; the counter keeps files of the same
    // process apart.
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += process_id();
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    name += ".new";
    return open(dir / name, mode, true);
}

Result<PendingFile> PendingFile::create_as(const std::filesystem::path& tmp, unsigned mode) {
    return open(tmp, mode, false);
}

// named_ and the descriptor leave the source, so its destructor neither closes nor deletes what
// now belongs here.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      synced_(other.synced_),
      named_(std::exchange(other.named_, false)),
      tmp_(std::exchange(other.tmp_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // Discards the file held so far before taking the other one.
        drop();
        fd_ = std::exchange(other.fd_, -1);
        synced_ = other.synced_;
        named_ = std::exchange(other.named_, false);
        tmp_ = std::exchange(other.tmp_, {});
    }
    return *this;
}

PendingFile::~PendingFile() { drop(); }

void PendingFile::drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // After link_as on a named file this removes the temporary name, while the data lives on under
    // the final one.
    if (named_) ::unlink(tmp_.c_str());
    named_ = false;
}

Status PendingFile::append(std::string_view data) {
    if (int rc = write_all(fd_, data); rc != 0) return Error{os_error_text(rc)};
    return {};
}

// Writes at offset without moving the position append() uses; after a short write, data and offset
// advance together.
Status PendingFile::write_at(std::uint64_t offset, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

Status PendingFile::link_as(const std::filesystem::path& path) {
    ZR_TRY(check_path(path));
    // The data goes to disk before the name exists, so a crash cannot leave the name on an
    // incomplete file. synced_ is not cleared by later writes, so writing must be finished before
    // the first link_as or replace.
    if (!synced_) {
        if (::fsync(fd_) != 0) return errno_error();
        synced_ = true;
    }
    // Both ways fail with EEXIST when path is taken, which is what keeps an existing file.
    int rc = named_ ? (::link(tmp_.c_str(), path.c_str()) == 0 ? 0 : errno) : link_unnamed(fd_, path);
    if (rc != 0) return Error{os_error_text(rc)};
    (void)fsync_dir(path.parent_path());
    return {};
}

Result<void, ReplaceError> PendingFile::replace(const std::filesystem::path& target) {
    // Failures before the rename carry the Write step and the temporary path, later ones the
    // Rename step and the target.
    auto failed = [&](ReplaceError::Step step, std::string cause) {
        std::string message = step == ReplaceError::Write ? "write " + tmp_.string() : "rename to " + target.string();
        message += ": " + cause;
        return ReplaceError{step, std::move(message), std::move(cause)};
    };
    if (auto checked = check_path(target); !checked) return failed(ReplaceError::Write, checked.error());
    if (!synced_) {
        if (::fsync(fd_) != 0) return failed(ReplaceError::Write, os_error_text(errno));
        synced_ = true;
    }
    if (!named_) {
        // A link cannot take the place of an existing file but a rename can, so an unnamed file
        // first gets its temporary name.
        int rc = link_unnamed(fd_, tmp_);
        if (rc == EEXIST) {
            // A leftover of an earlier write under this name gives way, as the target will.
            if (::unlink(tmp_.c_str()) != 0 && errno != ENOENT) return failed(ReplaceError::Write, os_error_text(errno));
            rc = link_unnamed(fd_, tmp_);
        }
        if (rc != 0) return failed(ReplaceError::Write, os_error_text(rc));
        // From here on a failed rename leaves drop() to delete the temporary file.
        named_ = true;
    }
    if (::rename(tmp_.c_str(), target.c_str()) != 0) return failed(ReplaceError::Rename, os_error_text(errno));
    // The temporary name is gone; left set, drop() would delete whatever another writer had since
    // put there.
    named_ = false;
    // The rename is done; a folder that cannot be synced does not undo it.
    (void)fsync_dir(target.parent_path());
    return {};
}

Result<void, ReplaceError> replace_file(const std::filesystem::path& target, const std::filesystem::path& tmp,
                                        std::string_view data, unsigned mode) {
    auto write_failed = [&](const std::string& cause) {
        return ReplaceError{ReplaceError::Write, "write " + tmp.string() + ": " + cause, cause};
    };
    // Checked before the temporary file is made, so a bad target costs no write.
    if (auto checked = check_path(target); !checked) return write_failed(checked.error());
    auto file = PendingFile::create_as(tmp, mode);
    if (!file) return write_failed(file.error());
    if (auto written = file->append(data); !written) return write_failed(written.error());
    return file->replace(target);
}

Status create_file_exclusive(const std::filesystem::path& path, std::string_view data, unsigned mode) {
    ZR_TRY(check_path(path));
    // Written apart, then linked: readers never see a partial file and an existing file is
    // never replaced.
    auto file = PendingFile::create(path.parent_path(), mode);
    if (!file) return std::move(file).take_error();
    ZR_TRY(file->append(data));
    return file->link_as(path);
}

std::string process_id() { return std::to_string(static_cast<long long>(::getpid())); }

// With prefix ".", suffix ".new" and a counter, ".812-3.new" has the middle "812-3" and is removed
// if process 812 is not running. Names that do not fit exactly are left alone, and a folder that
// cannot be read ends the loop quietly.
void remove_leftovers(const std::filesystem::path& dir, const LeftoverName& pattern,
                      const std::function<bool(long)>& process_is_running) {
    // A decimal number as this program writes it: no sign, no leading zero; 0 when not one.
    auto number = [](std::string_view digits, bool zero_allowed) -> long {
        // "007" is refused, because to_string does not write leading zeros. Refusals give -1,
        // which keeps a counter of 0 valid.
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return -1;
        long n = 0;
        auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (err != std::errc() || end != digits.data() + digits.size() || n < (zero_allowed ? 0 : 1)) return -1;
        return n;
    };
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test demands at least one character between prefix and suffix, so the two
        // cannot overlap and the subtraction below cannot wrap.
        if (name.size() <= pattern.prefix.size() + pattern.suffix.size() || !name.starts_with(pattern.prefix) ||
            !name.ends_with(pattern.suffix)) {
            continue;
        }
        std::string_view middle = std::string_view(name).substr(
            pattern.prefix.size(), name.size() - pattern.prefix.size() - pattern.suffix.size());
        if (pattern.counter) {
            const std::size_t dash = middle.find('-');
            if (dash == std::string_view::npos || number(middle.substr(dash + 1), true) < 0) continue;
            middle = middle.substr(0, dash);
        }
        const long pid = number(middle, false);
        if (pid <= 0) continue;
        std::error_code type_ec;
        // symlink_status does not follow links, so a symbolic link with a fitting name stays; so
        // does an entry whose type cannot be read.
        if (!std::filesystem::is_regular_file(it->symlink_status(type_ec)) || process_is_running(pid)) continue;
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
}

}  // namespace zr::platform
