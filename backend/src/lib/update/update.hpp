#pragma once
// The update check against the maker's server and the installer step: download, digest
// check, save under the user's cache folder, open with the desktop, then exit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/commands/app_handle.hpp"
#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr::update {

inline constexpr std::string_view RUNNING_VERSION = "35.0907";
inline constexpr std::string_view UPDATE_FILE_PATH = "/updates/zirerir/windows_version.txt";
inline constexpr std::string_view DEFAULT_INSTALLER_PATH = "/updates/zirerir/Lumatrope_Zirerir_Setup.exe";
inline constexpr std::string_view FALLBACK_INSTALLER_NAME = "Lumatrope_Zirerir_Update.exe";
inline constexpr std::chrono::milliseconds CHECK_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds DOWNLOAD_TIMEOUT{30000};
// The installer must stay below 128 MiB.
inline constexpr std::size_t INSTALLER_MAX_BYTES = 128u * 1024 * 1024 - 1;

// Where the update file and the default installer live; the build's server unless a test
// points elsewhere.
struct UpdateSource {
    std::string update_file_url;
    std::string default_installer_url;
    std::chrono::milliseconds timeout = CHECK_TIMEOUT;
};
UpdateSource build_update_source();

// "a.b.c" or "a.bbcc" as a x 10000 + b x 100 + c (wrapping); nothing for any other text.
std::optional<std::uint64_t> version_key(std::string_view version);

// The answer for an update file's text (nothing when it could not be fetched).
UpdateInfo read_update_file(const std::optional<std::string>& text, const std::string& default_installer_url);

// Never fails: an unreachable server only leaves latest and sha256 empty.
UpdateInfo check_update(const UpdateSource& source = build_update_source());

// The name a downloaded installer is saved under.
std::string installer_file_name(std::string_view url);

// $XDG_CACHE_HOME (or ~/.cache)/com.tessellink.zirerir/updates.
Result<std::filesystem::path> installer_folder();

struct InstallerSeams {
    std::function<Result<std::filesystem::path>()> folder;          // where installers are saved
    std::function<Status(const std::vector<std::string>&)> launch;  // starts a program, no wait
    std::chrono::milliseconds timeout = DOWNLOAD_TIMEOUT;
};
// The seams of the running program: installer_folder() and the desktop's opener.
InstallerSeams desktop_installer_seams();

// Downloads url, checks its SHA-256 against sha256, saves and opens it, then asks the
// application to exit with 0. The first failing step's message otherwise.
Status run_update(std::string_view url, std::string_view sha256, AppHandle& app, const InstallerSeams& seams);

}  // namespace zr::update
