#pragma once
#include <filesystem>

namespace zr {

// The settings folder: $ProgramData when set and not empty, else the user's XDG data folder,
// joined with Tessellink/Lumatrope/Zirerir. Forming the path creates nothing.
std::filesystem::path settings_dir();
// The image store inside the settings folder.
std::filesystem::path backgrounds_dir(const std::filesystem::path& settings);

}  // namespace zr
