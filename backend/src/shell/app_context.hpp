#pragma once
// The fixed record the shell runs: identity, the one window, the page's files.
#include <span>
#include <string>

#include "lib/startup/embedded_files.hpp"

namespace zr {

struct SemanticVersion {
    int major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
    std::string label;
    std::string page;  // path within the embedded files
    std::string title;
    int width = 0, height = 0;          // initial inner size
    int min_width = 0, min_height = 0;  // it never shrinks below
    bool visible = false;
};

struct AppContext {
    std::string product_name;
    std::string identifier;
    SemanticVersion version;
    WindowConfig window;
    std::span<const EmbeddedFile> files;
};

inline constexpr const char* kAppScheme = "zirerir";
inline constexpr const char* kAppOrigin = "zirerir://localhost";
inline constexpr const char* kAssetScheme = "zr-asset";

AppContext build_app_context();

}  // namespace zr
