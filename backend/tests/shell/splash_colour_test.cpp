/*
 * Checks how the splash colour is picked from theme and mode, with the table's default theme as
 * the fallback. The first test uses a small table of its own, the second the compiled one.
 */
#include "shell/splash_colour.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace zr {
namespace {

// An array can be compared and printed by gtest.
std::array<int, 3> bytes(Rgb8 c) { return {c.r, c.g, c.b}; }

TEST(SplashColour, TheThemesColourForTheModeElseTheDefaultThemes) {
    // Light colour first, then dark. The unknown formentor in dark mode gets illetes's {128, 128,
    // 128}; alar does not match alaro by its beginning.
    const ThemeSplash themes[] = {{"alaro", {255, 255, 255}, {0, 0, 0}}, {"illetes", {255, 0, 0}, {128, 128, 128}}};
    const SplashTable table{"illetes", themes};
    struct Case {
        const char* theme;
        bool dark;
        std::array<int, 3> rgb;
    } cases[] = {
        {"alaro", false, {255, 255, 255}}, {"alaro", true, {0, 0, 0}},        {"illetes", false, {255, 0, 0}},
        {"illetes", true, {128, 128, 128}}, {"formentor", true, {128, 128, 128}}, {"alar", false, {255, 0, 0}},
        {"", true, {128, 128, 128}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes(splash_colour(table, c.theme, c.dark)), c.rgb) << c.theme << c.dark;
}

// The table compiled in is the page build's: every theme has its colours, the default among them.
TEST(SplashColour, CompiledTableHasTheDefaultTheme) {
    const SplashTable& table = splash_table();
    ASSERT_FALSE(table.themes.empty());
    bool found = false;
    for (const auto& t : table.themes) found = found || t.theme == table.default_theme;
    EXPECT_TRUE(found) << table.default_theme;
}

}  // namespace
}  // namespace zr
