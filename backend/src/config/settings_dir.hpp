#pragma once
#include <filesystem>

#include "lib/core/result.hpp"

namespace zr {

// The settings folder: $ProgramData when set and not empty, else the user's XDG data folder
// (platform::xdg_folder), joined with
// Tessellink/Lumatrope/Zirerir. Forming the path creates nothing.
std::filesystem::path settings_dir();
// The image store inside the settings folder.
std::filesystem::path backgrounds_dir(const std::filesystem::path& settings);

// The salt, settings.json and the images are trusted as the user's own, so the folder and its
// image store must be the user's and writable by nobody else (missing ones pass).
// Error: "settings folder {path}: {reason}".
Status check_settings_folder(const std::filesystem::path& settings);

}  // namespace zr
