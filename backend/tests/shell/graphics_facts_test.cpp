/*
 * Checks how the platform code judges whether GL runs on hardware. One test hands made-up facts
 * straight to hardware_gl; the other builds a small sysfs-like tree and lets read_graphics_facts
 * collect the facts from it, so the outcome does not depend on the GPU of the machine.
 */
#include "platform/graphics.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace zr::platform {
namespace {

TEST(GraphicsFacts, GpuOnlyWithAHardwareRenderNodeAndNoSoftwareOverride) {
    struct Case {
        const char* name;
        GraphicsFacts facts;
        bool hardware;
    };
    // Each facts value holds the render node drivers, then two override strings. An unknown driver
    // (an empty name) still counts as hardware, and "0" in the first string forces nothing.
    const Case cases[] = {
        {"no render node", {}, false},
        {"intel", {{"i915"}, "", ""}, true},
        {"only vgem", {{"vgem"}, "", ""}, false},
        {"vgem beside amdgpu", {{"amdgpu", "vgem"}, "", ""}, true},
        {"driver unknown", {{""}, "", ""}, true},
        {"forced software", {{"i915"}, "1", ""}, false},
        {"forced software, words", {{"i915"}, "Yes", ""}, false},
        {"not forced", {{"i915"}, "0", ""}, true},
        {"llvmpipe chosen", {{"i915"}, "", "llvmpipe"}, false},
        {"softpipe chosen", {{"amdgpu"}, "", "softpipe"}, false},
        {"hardware gallium driver", {{"amdgpu"}, "", "radeonsi"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(hardware_gl(c.facts), c.hardware) << c.name;
}

TEST(GraphicsFacts, ReadsTheDriverOfEachRenderNode) {
    namespace fs = std::filesystem;
    const test::TempDir tmp;
    const fs::path& root = tmp.path();
    const fs::path drivers = root / "bus" / "drivers";
    fs::create_directories(drivers / "amdgpu");
    fs::create_directories(root / "devices" / "gpu0");
    // The driver's name is expected to be the last part of this link's target.
    fs::create_symlink(drivers / "amdgpu", root / "devices" / "gpu0" / "driver");
    const fs::path drm = root / "class" / "drm";
    fs::create_directories(drm / "card0");
    fs::create_directories(drm / "renderD128");
    fs::create_symlink(root / "devices" / "gpu0", drm / "renderD128" / "device");
    fs::create_directories(drm / "renderD129" / "device");  // no driver bound

    const GraphicsFacts facts = read_graphics_facts(drm);
    // The empty name stands for renderD129 and comes before renderD128's, so the order is not that
    // of the nodes; card0 adds no entry.
    EXPECT_EQ(facts.render_node_drivers, (std::vector<std::string>{"", "amdgpu"}));
    EXPECT_TRUE(read_graphics_facts(root / "missing").render_node_drivers.empty());
}

}  // namespace
}  // namespace zr::platform
