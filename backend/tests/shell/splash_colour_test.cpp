#include "shell/splash_colour.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zr {
namespace {

int byte(double v) { return static_cast<int>(std::lround(v * 255)); }

TEST(SplashColour, OklchToSrgbMatchesTheCssReferenceColours) {
    struct Case {
        double l, c, h;
        int r, g, b;
    };
    // CSS Color 4's own values for red, white, black and a mid grey.
    const Case cases[] = {{0.62796, 0.25768, 29.2339, 255, 0, 0}, {1, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0},
                          {0.59987, 0, 0, 128, 128, 128}};
    for (const auto& c : cases) {
        const Rgb rgb = oklch_to_srgb(c.l, c.c, c.h);
        EXPECT_EQ((std::array{byte(rgb.r), byte(rgb.g), byte(rgb.b)}), (std::array{c.r, c.g, c.b})) << c.l;
    }
}

TEST(SplashColour, ReadsTheCardColourOfTheThemeForTheMode) {
    const std::string sheet =
        ":root{--color-surface-900:oklch(20% 0 0)}"
        "[data-theme=alaro]{--color-surface-50:oklch(100% 0 0);--color-surface-900:oklch(0% 0 0)}"
        "[data-theme=illetes]{--color-surface-50:oklch(62.796% .25768 29.2339);--color-surface-900:oklch(59.987% 0 0)}";
    struct Case {
        const char* theme;
        bool dark;
        std::optional<std::array<int, 3>> rgb;
    };
    const Case cases[] = {
        {"alaro", false, std::array{255, 255, 255}},  {"alaro", true, std::array{0, 0, 0}},
        {"illetes", false, std::array{255, 0, 0}},    {"illetes", true, std::array{128, 128, 128}},
        {"formentor", true, std::nullopt},            {"alar", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = splash_colour(sheet, c.theme, c.dark);
        ASSERT_EQ(got.has_value(), c.rgb.has_value()) << c.theme;
        if (got) {
            EXPECT_EQ((std::array{byte(got->r), byte(got->g), byte(got->b)}), *c.rgb) << c.theme << c.dark;
        }
    }
}

}  // namespace
}  // namespace zr
