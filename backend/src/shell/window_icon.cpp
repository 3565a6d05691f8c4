#include "shell/window_icon.hpp"

#include <cstddef>

namespace zr {

// The 32 px rendering of packaging/icons/icon.svg, embedded by the build.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPng_size;

GdkPixbuf* make_window_icon() {
    GInputStream* in = g_memory_input_stream_new_from_data(kWindowIconPng, static_cast<gssize>(kWindowIconPng_size), nullptr);
    GdkPixbuf* icon = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
    g_object_unref(in);
    return icon;
}

}  // namespace zr
