/*
 * Checks the drawn window icon by its size and by sampling one pixel for each part of the drawing.
 */
#include "shell/window_icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Rows may be padded, so they are stepped by rowstride and not by width. With 4 channels, x = 5
// starts at byte 20 of its row. Reading px[3] needs an alpha channel, which the test asserts
// first.
std::array<std::uint8_t, 4> pixel(GdkPixbuf* p, int x, int y) {
    const guchar* row = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
    const guchar* px = row + x * gdk_pixbuf_get_n_channels(p);
    return {px[0], px[1], px[2], px[3]};
}

TEST(WindowIcon, IsThe32PixelDrawing) {
    GdkPixbuf* icon = zr::make_window_icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon));
    using P = std::array<std::uint8_t, 4>;
    const P red{0xE5, 0x39, 0x35, 255}, white{255, 255, 255, 255};
    struct Case {
        const char* what;
        int x, y;
        P want;
    } cases[] = {
        {"rounded corner is clear", 0, 0, {0, 0, 0, 0}},
        {"red square", 2, 16, red},
        {"screen's left edge", 5, 14, white},
        {"inside the screen", 20, 18, red},
        {"small rectangle's edge", 9, 12, white},
        {"inside the small rectangle", 12, 13, red},
        {"stand", 15, 23, white},
        {"foot", 12, 26, white},
    };
    for (const Case& c : cases) {
        P got = pixel(icon, c.x, c.y);
        // Where nothing shows, only the alpha counts; the colour beneath it is free.
        if (c.want[3] == 0) {
            EXPECT_EQ(got[3], 0) << c.what;
        } else {
            EXPECT_EQ(got, c.want) << c.what;
        }
    }
    // The caller owns the icon's reference.
    g_object_unref(icon);
}

}  // namespace
