#pragma once
// resolutions.cfg and frequency.cfg: one entry a line, "#" comments.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zr {

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Resolution&) const = default;
};

// More entries than any player offers; a file with more reads as unreadable.
inline constexpr std::size_t kMaxListEntries = 4096;

// Entries of the file, or defaults when it is missing, unreadable (larger than
// kMaxOperatorFileBytes or with more than kMaxListEntries entries) or without entries.
// A missing file is created with the defaults.
std::vector<std::string> read_list_file(const std::filesystem::path& file, const std::vector<std::string>& defaults);

std::optional<Resolution> parse_resolution(std::string_view entry);
std::vector<Resolution> load_resolutions(const std::filesystem::path& dir);
std::vector<std::string> load_frequencies(const std::filesystem::path& dir);

// [{"width":1920,"height":1080},...]
nlohmann::ordered_json write_resolutions(const std::vector<Resolution>& list);

}  // namespace zr
