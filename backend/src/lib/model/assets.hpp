#pragma once
// The pictures of a design as the player and the project file know them: fixed asset names
// and their bytes (a colour background becomes a 1x1 RGBA PNG).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr {

using Bytes = std::vector<std::uint8_t>;

// "bg.png" / "bg.jpg" for colour and image backgrounds, none for html.
std::optional<std::string> background_file_name(const Background& b);
// "overlay.png" for an image overlay whose imagePath is not blank, else none.
std::optional<std::string> overlay_file_name(const Overlay& o);

// Bytes of the background asset; ask only when background_file_name gives a name.
Result<Bytes> resolve_background_image(const Background& b);
// Bytes of the overlay file; ask only when overlay_file_name gives a name.
Result<Bytes> read_overlay_image(const Overlay& o);

// "#RRGGBB" or "#RRGGBBAA" (the "#" optional) as red, green, blue, alpha.
Result<std::array<std::uint8_t, 4>> parse_color(std::string_view text);
// A 1x1 RGBA PNG of one pixel.
Result<Bytes> encode_pixel_png(const std::array<std::uint8_t, 4>& rgba);

// Text after the last "." of the last component ("\" and "/" both separate), ASCII
// lower-cased; empty when there is none.
std::string path_extension(std::string_view path);

// An asset ready to go to a player or into a project file.
struct Asset {
    std::string file_name;
    Bytes bytes;
};
// The background asset of a design, or none (html background).
Result<std::optional<Asset>> background_asset(const Background& b);
// The overlay asset of a design, or none.
Result<std::optional<Asset>> overlay_asset(const Overlay& o);

}  // namespace zr
