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
#include "lib/core/build_identity.hpp"
#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr::update {

inline constexpr std::string_view RUNNING_VERSION = build::RELEASE_VERSION;
// A build setting, so that a distribution channel can publish an update file of its own.
inline constexpr std::string_view UPDATE_FILE_PATH = ZIRERIR_UPDATE_FILE_PATH;
inline constexpr std::string_view DEFAULT_INSTALLER_PATH = "/updates/zirerir/Lumatrope_Zirerir_Setup.exe";
inline constexpr std::string_view FALLBACK_INSTALLER_NAME = "Lumatrope_Zirerir_Update.exe";
// The same for a package this system installs, so that the desktop's opener knows it by name too.
inline constexpr std::string_view FALLBACK_PACKAGE_NAME = "Lumatrope_Zirerir_Update.deb";
// The package architecture the program was built for.
inline constexpr std::string_view BUILD_PACKAGE_ARCHITECTURE = ZIRERIR_DEB_ARCH;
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
UpdateSource update_source(std::string_view host, std::string_view update_file_path);
// The build's host and update file path.
UpdateSource build_update_source();

// "a.b.c" or "a.bbcc" as a x 10000 + b x 100 + c (wrapping); nothing for any other text.
std::optional<std::uint64_t> version_key(std::string_view version);

// The answer for an update file's text (nothing when it could not be fetched).
UpdateInfo read_update_file(const std::optional<std::string>& text, const std::string& default_installer_url);

// Never fails: an unreachable server only leaves latest and sha256 empty.
UpdateInfo check_update(const UpdateSource& source = build_update_source());

// The name a downloaded installer is saved under; fallback when the URL gives no plain name.
std::string installer_file_name(std::string_view url, std::string_view fallback = FALLBACK_INSTALLER_NAME);

// {XDG cache folder}/{identifier}/updates (platform::xdg_folder).
Result<std::filesystem::path> installer_folder();

struct InstallerSeams {
    std::function<Result<std::filesystem::path>()> folder;          // where installers are saved
    std::function<Status(const std::vector<std::string>&)> launch;  // starts a program, no wait
    std::chrono::milliseconds timeout = DOWNLOAD_TIMEOUT;
    std::string architecture{BUILD_PACKAGE_ARCHITECTURE};           // of the packages this system installs
};
// The seams of the running program: installer_folder() and the desktop's opener.
InstallerSeams desktop_installer_seams();

// Downloads url, checks its SHA-256 against sha256 and saves it. A Debian package of this
// system's architecture is then opened with the desktop's package installer and the
// application asked to exit with 0; anything else fails with "the update {name} cannot
// be installed on this system; it was saved to {folder}" and the application runs on.
// The first failing step's message otherwise.
Status run_update(std::string_view url, std::string_view sha256, AppHandle& app, const InstallerSeams& seams);

}  // namespace zr::update
