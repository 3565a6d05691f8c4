#include "shell/window_icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zr {

namespace {

constexpr int kSize = 32;

struct Canvas {
    std::uint8_t px[kSize * kSize * 4] = {};
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
        std::uint8_t* p = px + (y * kSize + x) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    void white_rect(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, 255, 255, 255);
    }
    void white_outline(int x0, int y0, int x1, int y1, int t) {
        white_rect(x0, y0, x1, y0 + t - 1);
        white_rect(x0, y1 - t + 1, x1, y1);
        white_rect(x0, y0, x0 + t - 1, y1);
        white_rect(x1 - t + 1, y0, x1, y1);
    }
};

void free_pixels(guchar* pixels, gpointer) { g_free(pixels); }

}  // namespace

GdkPixbuf* make_window_icon() {
    Canvas c;
    const double radius = 6.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance outside the rounded square, for a soft edge.
            double cx = std::clamp(x + 0.5, radius, kSize - radius);
            double cy = std::clamp(y + 0.5, radius, kSize - radius);
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
            double cover = std::clamp(0.5 - d, 0.0, 1.0);
            if (cover > 0) c.set(x, y, 0xE5, 0x39, 0x35, static_cast<std::uint8_t>(cover * 255));
        }
    }
    c.white_outline(5, 7, 26, 21, 2);   // screen
    c.white_outline(9, 10, 15, 15, 1);  // window in the upper left of the screen
    c.white_rect(15, 22, 16, 24);       // stand
    c.white_rect(11, 25, 20, 26);       // foot
    auto* pixels = static_cast<guchar*>(g_malloc(sizeof c.px));
    std::memcpy(pixels, c.px, sizeof c.px);
    return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4, free_pixels, nullptr);
}

}  // namespace zr
