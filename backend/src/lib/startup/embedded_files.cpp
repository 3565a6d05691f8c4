/*
 * Looks up a requested path in a table of Brotli-compressed files and names the content type for a
 * path. embedded_file trims the path, scans the table in order and unpacks the first match anew on
 * each call, so nothing is cached. content_type_for goes by the text of the path alone and does
 * not consult the table.
 */
#include "lib/startup/embedded_files.hpp"

#include <algorithm>
#include <cctype>

#include <brotli/decode.h>

namespace zr {

namespace {

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (st == nullptr) return std::nullopt;
    std::string out;
    std::size_t avail_in = size;
    const std::uint8_t* next_in = data;
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Each pass gives the decoder an empty 64 KiB buffer and appends what it filled. A request for
    // more input ends the loop too, since the whole input was handed over at the start.
    while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buf[65536];
        std::size_t avail_out = sizeof buf;
        std::uint8_t* next_out = buf;
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
    }
    BrotliDecoderDestroyInstance(st);
    // A stream that stops short and bytes left over after its end both count as damage.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> embedded_file(std::span<const EmbeddedFile> table, std::string_view path) {
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& f : table) {
        if (path == f.key) return brotli_decompress(f.data, f.size);
    }
    return std::nullopt;
}

std::string content_type_for(std::string_view path) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},      {".htm", "text/html"},         {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".css", "text/css"},          {".svg", "image/svg+xml"},
        {".png", "image/png"},       {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},       {".webp", "image/webp"},       {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},    {".woff", "font/woff"},        {".ttf", "font/ttf"},
        {".json", "application/json"}, {".map", "application/json"}, {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    };
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and gets
    // the fallback type, while "/a/B.PNG" is looked up as ".png".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(path.substr(dot));
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const auto& [e, type] : types) {
            if (ext == e) return std::string(type);
        }
    }
    return "application/octet-stream";
}

}  // namespace zr
