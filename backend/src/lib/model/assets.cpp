/*
 * Decides which picture files a design needs and produces their bytes. The asset functions first
 * ask for a file name; without one they return an empty optional, which is success and not an
 * error, and otherwise they fetch the bytes. A colour is parsed and encoded by libpng into a
 * one-pixel PNG in memory, while image files are passed on byte for byte. Errors travel up as text
 * that names the file or colour at fault.
 */
#include "lib/model/assets.hpp"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "lib/core/text.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// libpng reports failures by longjmp; this frame holds nothing that needs unwinding.
struct PngContext {
    Bytes* out;
    char message[256];
    // Set once png_write_info has returned; encode_pixel_png uses it to choose between the "png
    // header" and "png data" prefixes.
    bool header_done;
};

// libpng requires that an error handler does not return, hence the jump back to the setjmp in
// encode_png. The message is copied first, cut to 255 bytes and always terminated.
void png_fail(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    std::strncpy(ctx->message, msg != nullptr ? msg : "unknown error", sizeof ctx->message - 1);
    ctx->message[sizeof ctx->message - 1] = '\0';
    png_longjmp(png, 1);
}

// Drops warnings. A null handler would bring back libpng's default, which prints them to stderr.
void png_warn(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t len) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    ctx->out->insert(ctx->out->end(), data, data + len);
}

void png_flush(png_structp) {}

// Runs the encoder; false with ctx.message filled on failure.
bool encode_png(PngContext& ctx, png_bytep row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, png_fail, png_warn);
    if (png == nullptr) {
        std::strcpy(ctx.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::strcpy(ctx.message, "out of memory");
        return false;
    }
    // Every libpng failure after this point comes back here with a nonzero value. Both png and
    // info are set before the setjmp and not changed after it, so they still hold good values for
    // the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &ctx, png_append, png_flush);
    png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    ctx.header_done = true;
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string path_extension(std::string_view path) {
    std::size_t sep = path.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".png" gives "", "a.b/c" gives ""
    // because only the last component is searched, and "x/Photo.JPG" gives "jpg".
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string ext(name.substr(dot + 1));
    if (!is_valid_utf8(ext)) return "";
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

std::optional<std::string> background_file_name(const Background& b) {
    switch (b.kind) {
        case BackgroundKind::Color: return std::string("bg.png");
        case BackgroundKind::Image: {
            // Only the name depends on the extension; every one but jpg and jpeg, an empty one
            // included, gives "bg.png".
            std::string ext = path_extension(b.image_path);
            return std::string(ext == "jpg" || ext == "jpeg" ? "bg.jpg" : "bg.png");
        }
        case BackgroundKind::Html: break;
    }
    return std::nullopt;
}

std::optional<std::string> overlay_file_name(const Overlay& o) {
    if (o.kind == OverlayKind::Image && !trim_unicode(o.image_path).empty()) return std::string("overlay.png");
    return std::nullopt;
}

Result<std::array<std::uint8_t, 4>> parse_color(std::string_view text) {
    const std::string expected = "invalid color '" + std::string(text) + "': expected #RRGGBB or #RRGGBBAA";
    std::string_view hex = text;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return Error{expected};
    // A pair boundary inside a multi-byte character.
    for (std::size_t k = 2; k < hex.size(); k += 2) {
        // UTF-8 continuation bytes look like 10xxxxxx. The digit loop would refuse such text as
        // well; this test only selects the message about the expected form.
        if ((static_cast<unsigned char>(hex[k]) & 0xC0) == 0x80) return Error{expected};
    }
    // Alpha starts at 255 and stays so for six digits: "#FF8000" gives 255, 128, 0, 255, where
    // "80" is 8 * 16 + 0.
    std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        int hi = hex_digit(hex[k]);
        int lo = hex_digit(hex[k + 1]);
        if (hi < 0 || lo < 0) return Error{"invalid color '" + std::string(text) + "': invalid digit found in string"};
        rgba[k / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return rgba;
}

Result<Bytes> encode_pixel_png(const std::array<std::uint8_t, 4>& rgba) {
    Bytes out;
    PngContext ctx{&out, {}, false};
    png_byte row[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (!encode_png(ctx, row)) {
        return Error{std::string(ctx.header_done ? "png data: " : "png header: ") + ctx.message};
    }
    return out;
}

Result<Bytes> resolve_background_image(const Background& b) {
    switch (b.kind) {
        case BackgroundKind::Color: {
            auto rgba = parse_color(b.color);
            if (!rgba) return std::move(rgba).take_error();
            return encode_pixel_png(*rgba);
        }
        case BackgroundKind::Image: {
            auto data = platform::read_file(b.image_path);
            if (!data) return Error{"read background image '" + b.image_path + "': " + data.error()};
            return to_bytes(*data);
        }
        case BackgroundKind::Html: break;
    }
    // Reached for html, which background_file_name gives no name, so background_asset returns
    // before it gets here.
    return Error{"HTML backgrounds have no image asset to resolve"};
}

Result<Bytes> read_overlay_image(const Overlay& o) {
    auto data = platform::read_file(o.image_path);
    if (!data) return Error{"read overlay image '" + o.image_path + "': " + data.error()};
    return to_bytes(*data);
}

Result<std::optional<Asset>> background_asset(const Background& b) {
    auto name = background_file_name(b);
    if (!name) return std::optional<Asset>{};
    auto bytes = resolve_background_image(b);
    if (!bytes) return std::move(bytes).take_error();
    return std::optional<Asset>{Asset{*name, std::move(*bytes)}};
}

Result<std::optional<Asset>> overlay_asset(const Overlay& o) {
    auto name = overlay_file_name(o);
    if (!name) return std::optional<Asset>{};
    auto bytes = read_overlay_image(o);
    if (!bytes) return std::move(bytes).take_error();
    return std::optional<Asset>{Asset{*name, std::move(*bytes)}};
}

}  // namespace zr
