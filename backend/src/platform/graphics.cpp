/*
 * Collects raw facts about the graphics setup, then judges them in a separate step that takes only
 * the collected struct, so the decision itself touches neither the environment nor the file
 * system.
 */
#include "platform/graphics.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "lib/core/text.hpp"

namespace zr::platform {

namespace {

// An unset variable and one set to nothing both come back as an empty string, since a null pointer
// must not reach std::string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

}  // namespace

GraphicsFacts read_graphics_facts(const std::filesystem::path& drm_class) {
    GraphicsFacts facts;
    facts.libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE");
    facts.gallium_driver = env("GALLIUM_DRIVER");
    // With an error code the iterator of an unreadable or missing folder is simply the end, so the
    // list stays empty instead of throwing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(drm_class, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        std::error_code link_ec;
        auto driver = std::filesystem::read_symlink(entry.path() / "device" / "driver", link_ec);
        // A node whose driver link cannot be read is kept as an empty name, which hardware_gl then
        // counts as hardware.
        facts.render_node_drivers.push_back(link_ec ? std::string() : driver.filename().string());
    }
    std::sort(facts.render_node_drivers.begin(), facts.render_node_drivers.end());
    return facts;
}

bool hardware_gl(const GraphicsFacts& facts) {
    // Mesa's own reading of a boolean variable.
    const std::string forced = ascii_lower(facts.libgl_always_software);
    if (forced == "1" || forced == "true" || forced == "y" || forced == "yes") return false;
    const std::string gallium = ascii_lower(facts.gallium_driver);
    if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") return false;
    // vgem is a memory manager without a renderer; an unknown driver counts as hardware.
    return std::any_of(facts.render_node_drivers.begin(), facts.render_node_drivers.end(),
                       [](const std::string& d) { return d != "vgem"; });
}

}  // namespace zr::platform
