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
#include "platform/files.hpp"

namespace zr {

// The folder images are copied into, and the clock that names the copies.
struct ImageStore {
    std::filesystem::path dir;
    std::function<std::int64_t()> now_ns;
};

// No real design.json or image comes near this; a crafted entry must not exhaust memory.
inline constexpr std::size_t kMaxProjectEntryBytes = std::size_t{64} << 20;

// The archive's bytes: design.json (pretty), then bg.png/bg.jpg and overlay.png when the
// design has them; design.json deflated at level 6, the pictures stored as they are, all
// times 1980-01-01 00:00:00. A picture is read from
// its file; one larger than kMaxProjectEntryBytes, which the open would refuse, fails the
// write before anything is written, naming the picture and the limit.
Result<std::string> write_project(const Design& design);

// The design of an archive, its images copied into the store and imagePath pointed at them.
Result<Design> read_project(std::string_view bytes, const ImageStore& store);

// Each of \ / : * ? " < > | becomes "_"; everything else stays.
std::string sanitize_file_name(std::string_view name);
// The save dialog's proposed name: "{}.sig" from the design name, "design.sig" when blank.
std::string default_project_file_name(std::string_view design_name);

// {design, path}
OrderedJson project_open_result(const Design& design, const std::string& path);

// The same design from an opened project file; libzip reads of it only what it needs.
Result<Design> read_project(const platform::ReadFile& file, const ImageStore& store);

// dir / "{prefix}{n}.{ext}", n being 0 when earlier than 1970.
std::filesystem::path unique_file_name(const std::filesystem::path& dir, std::string_view prefix, std::string_view ext,
                                       std::int64_t n);
// Links a finished file into dir as unique_file_name gives it, n starting at the clock's value
// and moving up while a file of that name exists. Never replaces a file.
// Error: the cause alone; attempted, when given, receives the last path tried.
Result<std::filesystem::path> link_unique(platform::PendingFile& file, const std::filesystem::path& dir,
                                          std::string_view prefix, std::string_view ext, std::int64_t now_ns,
                                          std::filesystem::path* attempted = nullptr);

// Largest image a picker copies into the store: what a project file can carry back.
inline constexpr std::size_t kMaxImageBytes = kMaxProjectEntryBytes;
// Copies the file at source into dir the same way, piece by piece; a file larger than
// kMaxImageBytes is refused. Error: the cause alone.
Result<std::filesystem::path> store_unique_copy(const std::filesystem::path& source, const std::filesystem::path& dir,
                                                std::string_view prefix, std::string_view ext, std::int64_t now_ns);

// Writes the archive of write_project over target (through a link, over the file it points
// at), streamed from the pictures' files into a temporary file in the target's folder, so a
// failed save leaves an existing file as it was and no temporary.
// Error: the asset's message, or "write {}: {}" with target and the cause.
Status save_project(const Design& design, const std::filesystem::path& target);

// A path as UTF-8 text, malformed sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);

}  // namespace zr
