#pragma once
// What this machine draws with: the drivers of its DRM render nodes and the Mesa variables
// that force the software rasterizer.
#include <filesystem>
#include <string>
#include <vector>

namespace zr::platform {

struct GraphicsFacts {
    std::vector<std::string> render_node_drivers;  // kernel driver of each /dev/dri/renderD* node
    std::string libgl_always_software;             // $LIBGL_ALWAYS_SOFTWARE
    std::string gallium_driver;                    // $GALLIUM_DRIVER
};

// Reads the render nodes under drm_class (the sysfs class folder); never fails.
GraphicsFacts read_graphics_facts(const std::filesystem::path& drm_class = "/sys/class/drm");

// Whether GL on this machine runs on a GPU: some render node has a hardware driver and Mesa
// is not told to rasterize in software (llvmpipe, softpipe).
bool hardware_gl(const GraphicsFacts& facts);

}  // namespace zr::platform
