#pragma once
// The user's home folder and the test that a folder of ours is private to the user.
#include <filesystem>
#include <optional>

#include "lib/core/result.hpp"

namespace zr::platform {

// $HOME when set and not empty, else the home folder the password database gives the user;
// none when neither does.
std::optional<std::filesystem::path> home_folder();

// Refuses a folder that exists but is not a folder, is not owned by the user running the
// program, or that group or others may write to; a missing folder passes (we create it 0700).
// Error: "{path}: {reason}".
Status check_private_folder(const std::filesystem::path& dir);

}  // namespace zr::platform
