// The table compiled into the program holds every file of the page's build output, each
// decompressing to the file's exact bytes.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "shell/embedded_table.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    // Binary mode keeps line endings untranslated, which a byte comparison needs.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(EmbeddedTable, HoldsEveryBuiltFileByteForByte) {
    const fs::path dist = ZIRERIR_FRONTEND_DIST;
    std::set<std::string> keys;
    for (const auto& f : zr::embedded_page_files()) {
        EXPECT_TRUE(keys.insert(f.key).second) << "duplicate " << f.key;
        // The stored size may exceed the file's by at most 63 bytes. The leading slash is cut off
        // because an absolute right-hand path would replace dist.
        EXPECT_LT(f.size, std::max<std::size_t>(read(dist / std::string(f.key).substr(1)).size() + 64, 64)) << f.key;
    }
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::string key = fs::relative(e.path(), dist).generic_string();
        // Table keys are rooted with a slash, unlike relative paths.
        key.insert(0, 1, '/');
        auto got = zr::embedded_file(zr::embedded_page_files(), key);
        ASSERT_TRUE(got.has_value()) << key;
        // A plain truth check avoids printing whole files on failure.
        EXPECT_TRUE(*got == read(e.path())) << key;
    }
    // Every file was found above, so equal counts mean the table has no extra keys.
    EXPECT_EQ(files, keys.size());
    EXPECT_TRUE(keys.count("/index.html"));
    // A bare slash answers with the index page.
    EXPECT_EQ(zr::embedded_file(zr::embedded_page_files(), "/"), read(dist / "index.html"));
    EXPECT_FALSE(zr::embedded_file(zr::embedded_page_files(), "/no-such-file.js").has_value());
}

}  // namespace
