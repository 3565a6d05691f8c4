#pragma once
// The user's home and XDG folders, and the test that a folder of ours is private to the user.
#include <filesystem>
#include <optional>

#include "lib/core/result.hpp"

namespace zr::platform {

// $HOME when it is an absolute path, else the home folder the password database gives the
// user; none when neither does.
std::optional<std::filesystem::path> home_folder();

enum class XdgFolder { Data, Config, Cache };
// $XDG_DATA_HOME, $XDG_CONFIG_HOME or $XDG_CACHE_HOME when it is an absolute path (the XDG rules
// ignore a relative one), else .local/share, .config or .cache in home_folder(); none without a
// home.
std::optional<std::filesystem::path> xdg_folder(XdgFolder which);

// Refuses a folder that exists but is not a folder, is not owned by the user running the
// program, or that group or others may write to; a missing folder passes (we create it 0700).
// Error: "{path}: {reason}".
Status check_private_folder(const std::filesystem::path& dir);

}  // namespace zr::platform
