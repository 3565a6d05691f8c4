#pragma once
// File-system steps whose failures must carry the system's own error text.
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
