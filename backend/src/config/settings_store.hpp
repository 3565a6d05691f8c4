#pragma once
// settings.json: the page's settings object, stored whole, with player passwords protected.
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/password_protection.hpp"
#include "lib/core/result.hpp"

namespace zr {

// The value stored in dir/settings.json with its passwords made plain again; {} when the
// file is missing, unreadable, not UTF-8 or not JSON. Never fails, writes nothing.
nlohmann::json load_settings(const std::filesystem::path& dir);
nlohmann::json load_settings(const std::filesystem::path& dir, const MachineSecret& secret);

// The page's theme and mode as stored in dir/settings.json; each empty when the file or the
// key is missing, or not text. Reads no password.
struct StoredTheme {
    std::string theme;
    std::string mode;
};
StoredTheme load_stored_theme(const std::filesystem::path& dir);

// Writes value (any JSON) as two-space pretty JSON, passwords protected, through
// "settings.json.{pid}.tmp" and a rename. Fails with "create {}: {}", "write {}: {}",
// "rename to {}: {}", or the cause when a password cannot be protected.
Status save_settings(const std::filesystem::path& dir, const nlohmann::json& value);
Status save_settings(const std::filesystem::path& dir, const nlohmann::json& value, const MachineSecret& secret);

// Removes the "settings.json.{pid}.tmp" files that saves killed part-way left behind:
// those whose process is gone. A live process's file may be a save in progress and stays.
// Problems are ignored: nothing depends on the clean-up.
void remove_stale_settings_temp_files(const std::filesystem::path& dir, const std::function<bool(long)>& process_is_running);

}  // namespace zr
