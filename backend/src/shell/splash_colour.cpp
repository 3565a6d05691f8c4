/*
 * Scans the themes once, returning on an exact match; the default theme's entry is only
 * remembered, and black results when neither exists.
 */
#include "shell/splash_colour.hpp"

namespace zr {

Rgb8 splash_colour(const SplashTable& table, std::string_view theme, bool dark) {
    const ThemeSplash* fallback = nullptr;
    for (const ThemeSplash& t : table.themes) {
        if (t.theme == theme) return dark ? t.dark : t.light;
        if (t.theme == table.default_theme) fallback = &t;
    }
    if (fallback == nullptr) return {};
    return dark ? fallback->dark : fallback->light;
}

}  // namespace zr
