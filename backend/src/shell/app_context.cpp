/*
 * Fills the shell's start-up record from build constants, literals and the embedded page table.
 */
#include "shell/app_context.hpp"

#include "lib/core/build_identity.hpp"
#include "shell/embedded_table.hpp"

namespace zr {

AppContext build_app_context() {
    AppContext ctx;
    ctx.product_name = "Lumatrope Zirerir";
    ctx.identifier = std::string(build::APP_ID);
    ctx.version = SemanticVersion{build::VERSION_MAJOR, build::VERSION_MINOR, build::VERSION_PATCH};
    // The initial and minimum sizes are equal, so the window can only grow; it starts hidden.
    ctx.window = WindowConfig{"main", "/index.html", "Zirerir", 1280, 800, 1280, 800, false};
    ctx.files = embedded_page_files();
    return ctx;
}

}  // namespace zr
