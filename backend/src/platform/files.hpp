#pragma once
// File-system steps whose failures must carry the system's own error text.
#include <cstdint>
#include <filesystem>
#include <optional>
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

// Reads a regular file whole; the os error text on failure.
Result<std::string> read_file(const std::filesystem::path& path);

// A file opened for reading piece by piece; size and modification time as seen at opening.
class ReadFile {
public:
    // The os error text on failure; a folder fails as reading it would ("Is a directory").
    static Result<ReadFile> open(const std::filesystem::path& path);
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();

    int fd() const { return fd_; }
    // False for a pipe or a device, whose size tells nothing: read those with read_rest.
    bool regular() const { return regular_; }
    std::uint64_t size() const { return size_; }
    // Up to n bytes at offset, fewer only at the end of the file; the os error text on failure.
    Result<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) const;
    // Up to n bytes from the current position (0 at the end); the os error text on failure.
    Result<std::size_t> read(char* buf, std::size_t n) const;
    // Everything from the current position to the end.
    Result<std::string> read_rest() const;
    // Size and modification time are still those seen at opening.
    bool unchanged() const;

private:
    explicit ReadFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    std::int64_t mtime_ns_ = 0;
};

// A new file written under a private name in its folder and made visible whole, under a
// name of the caller's choice, by link_as; dropped unlinked it leaves nothing behind.
class PendingFile {
public:
    // The os error text on failure.
    static Result<PendingFile> create(const std::filesystem::path& dir, unsigned mode = 0600);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    Status append(std::string_view data);
    // Syncs the content (once) and links it as path; never replaces a file (EEXIST is
    // answered as its os error text, and another name may be tried).
    Status link_as(const std::filesystem::path& path);

private:
    PendingFile() = default;
    void drop();
    int fd_ = -1;
    bool synced_ = false;
    std::filesystem::path tmp_;
};

// Writes data to tmp (created or truncated with mode), fsyncs it, renames it over target
// and fsyncs the folder. Each failing step is reported apart so callers can name it.
struct ReplaceError {
    enum Step { Write, Rename } step;
    std::string cause;  // os error text
};
std::optional<ReplaceError> replace_file(const std::filesystem::path& target, const std::filesystem::path& tmp,
                                         std::string_view data, unsigned mode = 0600);

// Creates path with data only when it does not exist yet (never replaces a file that appears
// meanwhile); the content appears whole. Answers the os error text on failure, EEXIST included.
Status create_file_exclusive(const std::filesystem::path& path, std::string_view data, unsigned mode = 0600);

// Process id in decimal.
std::string process_id();

}  // namespace zr::platform
