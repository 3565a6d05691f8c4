/*
 * Forms the path of the settings folder and of the image store inside it, and checks both before
 * use. Forming a path and checking it are separate steps, so a caller has to run
 * check_settings_folder itself.
 */
#include "config/settings_dir.hpp"

#include <cstdlib>

#include "platform/user_folders.hpp"

namespace zr {

namespace {
std::filesystem::path env_path(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so that settings_dir goes on to the XDG folder.
    return (v != nullptr && *v != '\0') ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path settings_dir() {
    std::filesystem::path base = env_path("ProgramData");
    // Without any home the path stays relative, which check_settings_folder refuses.
    if (base.empty()) base = platform::xdg_folder(platform::XdgFolder::Data).value_or(std::filesystem::path());
    return base / "Tessellink" / "Lumatrope" / "Zirerir";
}

std::filesystem::path backgrounds_dir(const std::filesystem::path& settings) { return settings / "backgrounds"; }

Status check_settings_folder(const std::filesystem::path& settings) {
    // The outer folder comes first, and the first failure ends the check.
    for (const auto& dir : {settings, backgrounds_dir(settings)}) {
        if (auto checked = platform::check_private_folder(dir); !checked) return Error{"settings folder " + checked.error()};
    }
    return {};
}

}  // namespace zr
