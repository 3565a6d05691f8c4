#pragma once
// The colour the splash paints for the stored theme and mode, so that the window can show it
// before the page has drawn its first frame.
#include <optional>
#include <string>
#include <string_view>

namespace zr {

struct Rgb {
    double r = 0, g = 0, b = 0;  // sRGB, 0 to 1
};

// OKLCH (lightness 0 to 1, chroma, hue in degrees) to sRGB, clipped into the gamut.
Rgb oklch_to_srgb(double l, double c, double h);

// The splash's background (--bg-card: surface 900 in dark mode, surface 50 in light) of
// theme in the page's style sheet; nullopt when the sheet has no such palette.
std::optional<Rgb> splash_colour(std::string_view stylesheet, std::string_view theme, bool dark);

}  // namespace zr
