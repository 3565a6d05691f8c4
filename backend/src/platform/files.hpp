#pragma once
// File-system steps whose failures must carry the system's own error text.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/core/result.hpp"

namespace zr::platform {

// "No such file or directory (os error 2)": the system's text, trailing blanks removed.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

// Every path passes here before the system sees it: the system would end the path at a NUL
// byte and act on a shorter one than was asked for. Error: "path contains a NUL character".
Status check_path(const std::filesystem::path& path);

// Creates dir and every missing parent with the given mode (an existing folder is fine).
// Answers the os error text on failure.
Status make_dirs(const std::filesystem::path& dir, unsigned mode = 0700);

// The cause given for a pipe, a device or a socket: opened without blocking, never read.
inline constexpr const char* kNotRegularFile = "not a regular file";

inline constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// Reads a regular file whole; the os error text on failure, a folder failing as reading it
// would ("Is a directory"), anything else not regular with kNotRegularFile, and a file over
// max_bytes with "file is larger than {} bytes".
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes = kUnbounded);

// A regular file opened for reading piece by piece; size and modification time as seen at
// opening.
class ReadFile {
public:
    // Fails as read_file does for what it cannot read.
    static Result<ReadFile> open(const std::filesystem::path& path);
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // Up to n bytes at offset, fewer only at the end of the file; the os error text on failure.
    Result<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) const;
    // Up to n bytes from the current position (0 at the end); the os error text on failure.
    Result<std::size_t> read(char* buf, std::size_t n) const;
    // A stdio stream of its own over the same file, for libraries that take one; the os
    // error text on failure.
    Result<std::FILE*> stream() const;
    // Size and modification time are still those seen at opening.
    bool unchanged() const;

private:
    explicit ReadFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::int64_t mtime_ns_ = 0;
};

// Replacing a file failed at writing the temporary file or at renaming it into place.
struct ReplaceError {
    enum Step { Write, Rename } step;
    std::string message;  // "write {tmp}: {cause}" or "rename to {target}: {cause}"
    std::string cause;    // the os error text alone
};

// A new file made visible whole, under a name of the caller's choice, by link_as or replace.
// It has no name until then where the file system allows (O_TMPFILE), so a kill leaves
// nothing behind; elsewhere it is written under its temporary name. Dropped unfinished, it
// leaves nothing either way.
class PendingFile {
public:
    // Temporary name ".{pid}-{n}.new" in dir. The os error text on failure.
    static Result<PendingFile> create(const std::filesystem::path& dir, unsigned mode = 0600);
    // Temporary name tmp (replacing a leftover of that name). The os error text on failure.
    static Result<PendingFile> create_as(const std::filesystem::path& tmp, unsigned mode = 0600);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    Status append(std::string_view data);
    // Writes at offset, for writers that go back to patch what they wrote.
    Status write_at(std::uint64_t offset, std::string_view data);
    const std::filesystem::path& temporary_name() const { return tmp_; }
    // Syncs the content (once) and links it as path; never replaces a file (EEXIST is
    // answered as its os error text, and another name may be tried).
    Status link_as(const std::filesystem::path& path);
    // Syncs the content, gives it its temporary name and renames that over target; on
    // failure nothing is left under the temporary name.
    Result<void, ReplaceError> replace(const std::filesystem::path& target);

private:
    PendingFile() = default;
    static Result<PendingFile> open(std::filesystem::path tmp, unsigned mode, bool exclusive);
    void drop();
    int fd_ = -1;
    bool synced_ = false;
    bool named_ = false;  // the content is under tmp_ (no unnamed file, or replace under way)
    std::filesystem::path tmp_;
};

// Writes data to a new file through a PendingFile named tmp, fsyncs it, renames it over
// target and fsyncs the folder; a failure leaves nothing under tmp.
Result<void, ReplaceError> replace_file(const std::filesystem::path& target, const std::filesystem::path& tmp,
                                        std::string_view data, unsigned mode = 0600);

// Creates path with data only when it does not exist yet (never replaces a file that appears
// meanwhile); the content appears whole. Answers the os error text on failure, EEXIST included.
Status create_file_exclusive(const std::filesystem::path& path, std::string_view data, unsigned mode = 0600);

// Process id in decimal.
std::string process_id();

// Removes the temporary files of ended processes that a killed write may have left in dir:
// the regular files named prefix, a process id in decimal, with counter a "-" and a decimal
// number, then suffix, whose process is not running. Nothing else is touched.
struct LeftoverName {
    std::string_view prefix;
    bool counter;
    std::string_view suffix;
};
void remove_leftovers(const std::filesystem::path& dir, const LeftoverName& name,
                      const std::function<bool(long)>& process_is_running);
// The names a PendingFile leaves where it cannot be unnamed.
inline constexpr LeftoverName kPendingFileLeftover{".", true, ".new"};

}  // namespace zr::platform
