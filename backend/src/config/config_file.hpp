#pragma once
// lumatrope-zirerir.cfg: operator keys, key=value lines with "#" comments. Read afresh on
// every call; created from the template when missing; a missing key gets its template
// block appended.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

inline constexpr std::string_view kConfigFileName = "lumatrope-zirerir.cfg";
extern const std::string_view kConfigTemplate;  // 625 bytes, 13 lines

// What the event loop reads of an operator file: far above any hand-written one, and small
// enough that a runaway file cannot stall the window. A larger file reads as unreadable.
inline constexpr std::size_t kMaxOperatorFileBytes = std::size_t{1} << 20;

// The number under key in dir/lumatrope-zirerir.cfg, or fallback. Never fails.
std::uint32_t read_config_number(const std::filesystem::path& dir, std::string_view key, std::uint32_t fallback);
// max_video_player (default 2) and html_reload_minutes (default 15); 0 reads as 1.
std::uint32_t load_max_video_player(const std::filesystem::path& dir);
std::uint32_t load_html_reload_minutes(const std::filesystem::path& dir);

// Helpers of the key=value form, shared by other key files of the settings folder.
// The value of the first line whose key is exactly key, trimmed; nullopt when none.
std::optional<std::string> find_config_value(std::string_view text, std::string_view key);
// Unsigned 32-bit decimal: digits, one optional leading "+", at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace zr
