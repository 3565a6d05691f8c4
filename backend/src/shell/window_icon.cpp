#include "shell/window_icon.hpp"

#include <cstddef>

namespace zr {

// The 32 px rendering of packaging/icons/icon.svg, embedded by the build.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPng_size;

// Decoded as PNG by name: a loader left to guess the format reads the system's whole MIME
// database first, kept for the life of the process.
GdkPixbuf* make_window_icon() {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* icon = nullptr;
    if (gdk_pixbuf_loader_write(loader, kWindowIconPng, kWindowIconPng_size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        icon = gdk_pixbuf_loader_get_pixbuf(loader);
        if (icon != nullptr) g_object_ref(icon);
    } else {
        (void)gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return icon;
}

}  // namespace zr
