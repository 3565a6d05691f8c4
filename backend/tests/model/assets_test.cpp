/*
 * Checks how colour texts are parsed, which file name a background or overlay is given, and which
 * bytes are resolved for it. Colour backgrounds are followed from text to PNG and back: the
 * produced image goes through decode, which reports the stored format and the first pixel for
 * comparison with the parsed colour. Image paths are tried against real files in a temporary
 * directory, both for unchanged content and for the exact fault texts. HTML records run through
 * the same calls to show that they yield no asset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <png.h>

#include "lib/model/assets.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Decodes a PNG with libpng's own reader; the IHDR bytes tell the stored format.
struct DecodedPng {
    // Stays false when either libpng step fails, even though bit_depth and color_type may already
    // be filled by then, so test it before trusting the rest.
    bool ok = false;
    unsigned width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    Rgba pixel{};
};
// Takes the stored format from the raw header and the pixel from libpng, because the pixel is
// requested as RGBA whatever the file holds.
DecodedPng decode(const Bytes& png) {
    DecodedPng out;
    // The signature takes 8 bytes, the chunk length and type 8 more, width and height another 8,
    // so bit depth sits at index 24 and colour type at 25. A shorter buffer can't be indexed
    // there.
    if (png.size() < 26) return out;
    out.bit_depth = png[24];
    out.color_type = png[25];
    png_image img;
    // The simplified libpng API expects a zeroed struct with its version set before the first
    // call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return out;
    // Must be set before PNG_IMAGE_SIZE is used, since the size depends on the format: one RGBA
    // pixel needs 4 bytes.
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> buf(PNG_IMAGE_SIZE(img));
    // A row stride of 0 lets libpng use the natural row width, and no background colour is given,
    // so alpha comes through unmixed.
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return out;
    out.ok = true;
    out.width = img.width;
    out.height = img.height;
    std::copy_n(buf.begin(), 4, out.pixel.begin());
    return out;
}

TEST(ParseColor, Forms) {
    struct Case {
        std::string text;
        // Left at zeros in the failing cases, where it isn't compared.
        Rgba rgba;
        // Empty means the text must parse; otherwise the whole message has to match.
        std::string error;
    };
    // Two bytes in UTF-8. "#a", two of these and "b" make six bytes after the '#', as do three of
    // these alone, so a bare byte count accepts both. Only the first has pairs that cut a
    // character in half, and it gets the format message instead of the digit message.
    const std::string eacute = "\xC3\xA9";
    const Case cases[] = {
        {"#00ff0080", {0, 255, 0, 128}, ""},
        {"00FF00", {0, 255, 0, 255}, ""},
        {"#Ab12Cd", {0xAB, 0x12, 0xCD, 255}, ""},
        {"#0f0", {}, "invalid color '#0f0': expected #RRGGBB or #RRGGBBAA"},
        {"", {}, "invalid color '': expected #RRGGBB or #RRGGBBAA"},
        {"##000000", {}, "invalid color '##000000': expected #RRGGBB or #RRGGBBAA"},
        {"#0000000", {}, "invalid color '#0000000': expected #RRGGBB or #RRGGBBAA"},
        {"#00gg00", {}, "invalid color '#00gg00': invalid digit found in string"},
        {"+f0000", {}, "invalid color '+f0000': invalid digit found in string"},
        {"red", {}, "invalid color 'red': expected #RRGGBB or #RRGGBBAA"},
        // A pair that splits a character, and pairs that are whole characters.
        {"#a" + eacute + eacute + "b", {}, "invalid color '#a" + eacute + eacute + "b': expected #RRGGBB or #RRGGBBAA"},
        {"#" + eacute + eacute + eacute, {}, "invalid color '#" + eacute + eacute + eacute + "': invalid digit found in string"},
    };
    for (const auto& c : cases) {
        auto r = parse_color(c.text);
        if (c.error.empty()) {
            // ASSERT leaves the test here, so the next line never dereferences a failed result.
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
            EXPECT_EQ(*r, c.rgba) << c.text;
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

// An image is named bg.jpg for a jpg or jpeg extension in any letter case, and bg.png for the
// other paths tried, including an empty one. "/srv/.jpg" has a leading dot but no extension, and
// "x.jpg " keeps its trailing space, so neither counts as JPEG.
TEST(AssetNames, ByKindAndExtension) {
    struct Case {
        Background bg;
        std::optional<std::string> name;
    };
    auto image = [](std::string path) { return Background{BackgroundKind::Image, "#000000", std::move(path), 3, ""}; };
    const Case cases[] = {
        {Background{BackgroundKind::Color, "#0f0", "", 3, ""}, "bg.png"},
        {image("D:\\Pictures\\Photo.JPEG"), "bg.jpg"},
        {image("/srv/x.jpg"), "bg.jpg"},
        {image("/srv/x.JpEg"), "bg.jpg"},
        {image("D:\\Pictures\\photo.gif"), "bg.png"},
        {image(""), "bg.png"},
        {image("/srv/.jpg"), "bg.png"},
        {image("/srv/a.jpg/picture"), "bg.png"},
        {image("C:\\a.jpg\\picture"), "bg.png"},
        {image("/srv/jpg"), "bg.png"},
        {image("/srv/x.jpg "), "bg.png"},
        {image("/srv/x.\xff"), "bg.png"},
        {Background{BackgroundKind::Html, "#000000", "/x.jpg", 3, "http://h"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(background_file_name(c.bg), c.name) << c.bg.image_path;

    EXPECT_EQ(overlay_file_name(Overlay{OverlayKind::Image, "/o.png", "", 0, 0, 1, 1}), "overlay.png");
    // A path of nothing but whitespace counts as no image; the case with \xC2\xA0, a no-break
    // space, shows that this goes beyond ASCII blanks.
    EXPECT_EQ(overlay_file_name(Overlay{OverlayKind::Image, " \t ", "", 0, 0, 1, 1}), std::nullopt);
    EXPECT_EQ(overlay_file_name(Overlay{OverlayKind::Image, "", "", 0, 0, 1, 1}), std::nullopt);
    EXPECT_EQ(overlay_file_name(Overlay{OverlayKind::Image, "\xC2\xA0\n", "", 0, 0, 1, 1}), std::nullopt);
    // The kind decides before the path does: an HTML overlay gets no name although its image path
    // is filled.
    EXPECT_EQ(overlay_file_name(Overlay{OverlayKind::Html, "/o.png", "http://o", 0, 0, 1, 1}), std::nullopt);
}

TEST(AssetBytes, ColourBecomesOnePixelPng) {
    struct Case {
        std::string color;
        Rgba pixel;
    };
    for (const Case& c : {Case{"#FF000080", {255, 0, 0, 128}}, Case{"#00ff00", {0, 255, 0, 255}}}) {
        // The alpha byte has to survive the round trip: 0x80 in the text must come back as 128 in
        // the decoded pixel.
        auto png = resolve_background_image(Background{BackgroundKind::Color, c.color, "", 3, ""});
        ASSERT_TRUE(png.ok()) << png.error();
        DecodedPng d = decode(*png);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 1u);
        EXPECT_EQ(d.height, 1u);
        EXPECT_EQ(d.bit_depth, 8);
        // Type 6 is truecolour with alpha, expected for the opaque "#00ff00" as well, so the
        // format doesn't vary with the colour.
        EXPECT_EQ(d.color_type, 6);
        EXPECT_EQ(d.pixel, c.pixel) << c.color;
    }
    // A parse fault comes through word for word, without a "read background image" prefix.
    auto bad = resolve_background_image(Background{BackgroundKind::Color, "#0f0", "", 3, ""});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "invalid color '#0f0': expected #RRGGBB or #RRGGBBAA");
}

TEST(AssetBytes, FilesPassUnchangedOrFailWithTheirPath) {
    test::TempDir dir;
    const std::string gif = "GIF89a\x01\x00\x01\x00";
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the reads below.
    std::ofstream(dir / "photo.gif", std::ios::binary) << gif;
    const std::string path = (dir / "photo.gif").string();

    // The name follows the path's extension and not the content, so GIF bytes come out unconverted
    // under bg.png.
    auto bg = background_asset(Background{BackgroundKind::Image, "#000000", path, 3, ""});
    ASSERT_TRUE(bg.ok()) << bg.error();
    ASSERT_TRUE(bg->has_value());
    EXPECT_EQ((*bg)->file_name, "bg.png");
    EXPECT_EQ(std::string((*bg)->bytes.begin(), (*bg)->bytes.end()), gif);

    auto ov = overlay_asset(Overlay{OverlayKind::Image, path, "", 0, 0, 1, 1});
    ASSERT_TRUE(ov.ok()) << ov.error();
    ASSERT_TRUE(ov->has_value());
    EXPECT_EQ((*ov)->file_name, "overlay.png");

    // An HTML background is a success holding an empty optional, not a fault, even when its image
    // path names a readable file.
    auto html = background_asset(Background{BackgroundKind::Html, "#000000", path, 3, "http://h"});
    ASSERT_TRUE(html.ok());
    EXPECT_FALSE(html->has_value());
    auto no_overlay = overlay_asset(Overlay{OverlayKind::Html, path, "", 0, 0, 1, 1});
    ASSERT_TRUE(no_overlay.ok());
    EXPECT_FALSE(no_overlay->has_value());

    struct Fault {
        Result<Bytes> result;
        std::string message;
    };
    const std::string gone = (dir / "gone.png").string();
    // Uses a regular file as if it were a directory, which brings out error 20 instead of 2.
    const std::string under_file = path + "/x.png";
    // Each read runs while this array is being built, with the temporary directory still in place.
    // The messages quote the path as given, so an empty path shows as ''.
    const Fault faults[] = {
        {resolve_background_image(Background{BackgroundKind::Image, "#000000", "", 3, ""}),
         "read background image '': No such file or directory (os error 2)"},
        {resolve_background_image(Background{BackgroundKind::Image, "#000000", gone, 3, ""}),
         "read background image '" + gone + "': No such file or directory (os error 2)"},
        {resolve_background_image(Background{BackgroundKind::Image, "#000000", dir.path().string(), 3, ""}),
         "read background image '" + dir.path().string() + "': Is a directory (os error 21)"},
        {read_overlay_image(Overlay{OverlayKind::Image, under_file, "", 0, 0, 1, 1}),
         "read overlay image '" + under_file + "': Not a directory (os error 20)"},
        // The blank test trims; the read does not.
        {read_overlay_image(Overlay{OverlayKind::Image, " " + path, "", 0, 0, 1, 1}),
         "read overlay image ' " + path + "': No such file or directory (os error 2)"},
        {resolve_background_image(Background{BackgroundKind::Html, "#000000", "", 3, ""}),
         "HTML backgrounds have no image asset to resolve"},
    };
    for (const auto& f : faults) {
        ASSERT_FALSE(f.result.ok()) << f.message;
        EXPECT_EQ(f.result.error(), f.message);
    }
}

}  // namespace
}  // namespace zr
