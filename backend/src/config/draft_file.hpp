#pragma once
// The page's draft of the design, kept in the settings folder as "draft.json" so that it
// outlives a crash of the web process or of the whole program. Its text is the page's own;
// this side only stores it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr {

inline constexpr std::uint64_t kMaxDraftBytes = std::uint64_t{16} << 20;

// The stored text; nullopt when there is none (or something else than a file is there).
Result<std::optional<std::string>> load_draft(const std::filesystem::path& settings_dir);
// Replaces the draft whole; a failed write leaves the one before.
Status save_draft(const std::filesystem::path& settings_dir, std::string_view text);
// Fine when there is none.
Status discard_draft(const std::filesystem::path& settings_dir);

}  // namespace zr
