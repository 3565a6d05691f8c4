/*
 * Checks the lookup of the page's files in a compressed table and the content type derived from a
 * file's name. embedded_file maps a request path to an entry and returns its unpacked content, or
 * nothing when there is no entry or it cannot be unpacked.
 */
#include "lib/startup/embedded_files.hpp"

#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace {

std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    // Capacity on the way in, bytes written on the way out.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(EmbeddedFiles, LooksUpByPathAndDecompresses) {
    const std::string page = "<!doctype html><title>Zirerir</title>";
    // Shrinks to very little, so the unpacked size is far beyond that of the stored data.
    const std::string big(300000, 'a');
    const auto c_page = compress(page);
    const auto c_big = compress(big);
    // An empty file must come back as an empty string, distinct from no file at all.
    const auto c_empty = compress("");
    const unsigned char broken[] = {0x1b, 0x03, 0x00};
    const zr::EmbeddedFile table[] = {
        {"/index.html", c_page.data(), c_page.size()},
        {"/assets/big.js", c_big.data(), c_big.size()},
        {"/empty.txt", c_empty.data(), c_empty.size()},
        {"/broken.css", broken, sizeof broken},
    };
    struct Case {
        std::string path;
        std::optional<std::string> content;
    };
    // An empty path and "/" both mean the index page, and query and fragment are ignored.
    // Otherwise the path must match exactly: upper case, a missing leading slash or a .. finds
    // nothing.
    const Case cases[] = {
        {"/index.html", page},
        {"/", page},
        {"", page},
        {"/index.html?x=1", page},
        {"/assets/big.js#f", big},
        {"/empty.txt", ""},
        {"/broken.css", std::nullopt},
        {"/missing.html", std::nullopt},
        {"index.html", std::nullopt},
        {"/assets/../index.html", std::nullopt},
        {"/INDEX.HTML", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = zr::embedded_file(table, c.path);
        EXPECT_EQ(got.has_value(), c.content.has_value()) << c.path;
        if (got && c.content) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 characters.
            EXPECT_TRUE(*got == *c.content) << c.path;
        }
    }
}

TEST(EmbeddedFiles, ContentTypeFromTheFileName) {
    // The extension counts in any case and only in the last part of the path: the dot in
    // /dir.d/noext gives no type.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-abc.js", "text/javascript"},
        {"/assets/index-abc.CSS", "text/css"},
        {"/favicon.svg", "image/svg+xml"},
        {"/assets/inter-latin-wght-normal-x.woff2", "font/woff2"},
        {"/manual/user_manual_en.html", "text/html"},
        {"/a.png", "image/png"},
        {"/a.jpeg", "image/jpeg"},
        {"/noext", "application/octet-stream"},
        {"/dir.d/noext", "application/octet-stream"},
        {"/a.unknown", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(zr::content_type_for(path), type) << path;
}

}  // namespace
