#pragma once
// The colour the splash paints for the stored theme and mode, so that the window can show it
// before the page has drawn its first frame.
#include <cstdint>
#include <span>
#include <string_view>

namespace zr {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct ThemeSplash {
    std::string_view theme;
    Rgb8 light, dark;
};

struct SplashTable {
    std::string_view default_theme;
    std::span<const ThemeSplash> themes;
};

// The page build's table (frontend/src/lib/theme/splash-colours.json), compiled in.
const SplashTable& splash_table();

// The colour of theme in the mode; the default theme's for a theme the table does not know.
Rgb8 splash_colour(const SplashTable& table, std::string_view theme, bool dark);

}  // namespace zr
