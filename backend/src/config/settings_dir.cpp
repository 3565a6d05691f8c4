#include "config/settings_dir.hpp"

#include <cstdlib>

namespace zr {

namespace {
std::filesystem::path env_path(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path settings_dir() {
    std::filesystem::path base = env_path("ProgramData");
    if (base.empty()) base = env_path("XDG_DATA_HOME");
    if (base.empty()) {
        std::filesystem::path home = env_path("HOME");
        base = (home.empty() ? std::filesystem::path("/tmp") : home) / ".local" / "share";
    }
    return base / "Tessellink" / "Lumatrope" / "Zirerir";
}

std::filesystem::path backgrounds_dir(const std::filesystem::path& settings) { return settings / "backgrounds"; }

}  // namespace zr
