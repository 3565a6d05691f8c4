#pragma once
// ".sig" project files: a ZIP archive with design.json and the background and overlay images.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"
#include "lib/model/assets.hpp"
#include "lib/model/json_io.hpp"

namespace zr {

// The folder images are copied into, and the clock that names the copies.
struct ImageStore {
    std::filesystem::path dir;
    std::function<std::int64_t()> now_ns;
};

// No real design.json or image comes near this; a crafted entry must not exhaust memory.
inline constexpr std::size_t kMaxProjectEntryBytes = std::size_t{64} << 20;

// The archive's bytes: design.json (pretty), then bg.png/bg.jpg and overlay.png when the
// design has them; Deflate level 6, all times 1980-01-01 00:00:00.
Result<std::string> write_project(const Design& design);

// The design of an archive, its images copied into the store and imagePath pointed at them.
Result<Design> read_project(std::string_view bytes, const ImageStore& store);

// Each of \ / : * ? " < > | becomes "_"; everything else stays.
std::string sanitize_file_name(std::string_view name);
// The save dialog's proposed name: "{}.sig" from the design name, "design.sig" when blank.
std::string default_project_file_name(std::string_view design_name);

// {design, path}
OrderedJson project_open_result(const Design& design, const std::string& path);

// Copies bytes into dir as "{prefix}{n}.{ext}", n starting at the clock's value (0 when
// earlier than 1970) and moving up while a file of that name exists. Never replaces a file.
// Error: the cause alone; attempted, when given, receives the last path tried.
Result<std::filesystem::path> store_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                                std::string_view ext, std::int64_t now_ns, std::string_view bytes,
                                                std::filesystem::path* attempted = nullptr);

// Writes bytes over target through a temporary file in the target's folder, so a failed
// save leaves an existing file as it was. Error: the cause alone.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// A path as UTF-8 text, malformed sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);

}  // namespace zr
