#include "platform/files.hpp"

#include <atomic>
#include <cerrno>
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

Error errno_error() { return Error{os_error_text(errno)}; }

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

int fsync_dir(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Writes data to a new file path (O_EXCL when exclusive), fsynced; errno or 0.
int write_new_file(const std::filesystem::path& path, std::string_view data, unsigned mode, bool exclusive) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
    int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0) return errno;
    int rc = write_all(fd, data);
    if (rc == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) rc = errno;
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    if (::close(fd) != 0 && rc == 0) rc = errno;
    return rc;
}

}  // namespace

Status check_path(const std::filesystem::path& path) {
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
    if (errno != ENOENT) return errno_error();
    std::filesystem::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir) ZR_TRY(make_dirs(parent, mode));
    if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno_error();
    if (::stat(dir.c_str(), &st) != 0) return errno_error();
    if (!S_ISDIR(st.st_mode)) return Error{os_error_text(EEXIST)};
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
    ZR_TRY(check_path(path));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno_error();
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return Error{os_error_text(e)};
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
    ZR_TRY(check_path(path));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno_error();
    ReadFile f(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno_error();
    if (S_ISDIR(st.st_mode)) return Error{os_error_text(EISDIR)};
    f.regular_ = S_ISREG(st.st_mode);
    f.size_ = f.regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    f.mtime_ns_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), regular_(other.regular_), size_(other.size_), mtime_ns_(other.mtime_ns_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        regular_ = other.regular_;
        size_ = other.size_;
        mtime_ns_ = other.mtime_ns_;
    }
    return *this;
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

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

Result<std::size_t> ReadFile::read(char* buf, std::size_t n) const {
    for (;;) {
        ssize_t r = ::read(fd_, buf, n);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno != EINTR) return errno_error();
    }
}

Result<std::string> ReadFile::read_rest() const {
    std::string out;
    char buf[65536];
    for (;;) {
        auto n = read(buf, sizeof buf);
        if (!n) return std::move(n).take_error();
        if (*n == 0) return out;
        out.append(buf, *n);
    }
}

bool ReadFile::unchanged() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return static_cast<std::uint64_t>(st.st_size) == size_ && mtime == mtime_ns_;
}

Result<PendingFile> PendingFile::create(const std::filesystem::path& dir, unsigned mode) {
    ZR_TRY(check_path(dir));
    static std::atomic<unsigned> counter{0};
    PendingFile f;
    std::string name = ".";
    name += process_id();
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    name += ".new";
    f.tmp_ = dir / name;
    f.fd_ = ::open(f.tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (f.fd_ < 0) return errno_error();
    if (::fchmod(f.fd_, static_cast<mode_t>(mode)) != 0) return errno_error();
    return f;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), synced_(other.synced_), tmp_(std::exchange(other.tmp_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        drop();
        fd_ = std::exchange(other.fd_, -1);
        synced_ = other.synced_;
        tmp_ = std::exchange(other.tmp_, {});
    }
    return *this;
}

PendingFile::~PendingFile() { drop(); }

void PendingFile::drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
}

Status PendingFile::append(std::string_view data) {
    if (int rc = write_all(fd_, data); rc != 0) return Error{os_error_text(rc)};
    return {};
}

Status PendingFile::link_as(const std::filesystem::path& path) {
    if (!synced_) {
        if (::fsync(fd_) != 0) return errno_error();
        synced_ = true;
    }
    if (::link(tmp_.c_str(), path.c_str()) != 0) return errno_error();
    (void)fsync_dir(path.parent_path());
    return {};
}

std::optional<ReplaceError> replace_file(const std::filesystem::path& target, const std::filesystem::path& tmp,
                                         std::string_view data, unsigned mode) {
    for (const auto* p : {&target, &tmp}) {
        if (auto checked = check_path(*p); !checked) return ReplaceError{ReplaceError::Write, checked.error()};
    }
    if (int rc = write_new_file(tmp, data, mode, false); rc != 0) return ReplaceError{ReplaceError::Write, os_error_text(rc)};
    if (::rename(tmp.c_str(), target.c_str()) != 0) return ReplaceError{ReplaceError::Rename, os_error_text(errno)};
    // The rename is done; a folder that cannot be synced does not undo it.
    (void)fsync_dir(target.parent_path());
    return std::nullopt;
}

Status create_file_exclusive(const std::filesystem::path& path, std::string_view data, unsigned mode) {
    ZR_TRY(check_path(path));
    // Written under a private name, then linked: readers never see a partial file and an
    // existing file is never replaced.
    std::filesystem::path tmp = path;
    static std::atomic<unsigned> counter{0};
    // Appended piece by piece: g++ 12 at -O3 takes "." + std::string for an overlapping copy (-Wrestrict).
    tmp += '.';
    tmp += process_id();
    tmp += '-';
    tmp += std::to_string(counter.fetch_add(1));
    tmp += ".new";
    if (int rc = write_new_file(tmp, data, mode, false); rc != 0) {
        ::unlink(tmp.c_str());
        return Error{os_error_text(rc)};
    }
    int rc = ::link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    ::unlink(tmp.c_str());
    if (rc != 0) return Error{os_error_text(rc)};
    (void)fsync_dir(path.parent_path());
    return {};
}

std::string process_id() { return std::to_string(static_cast<long long>(::getpid())); }

}  // namespace zr::platform
