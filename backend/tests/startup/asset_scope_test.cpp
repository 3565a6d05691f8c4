/*
 * Covers the two steps that lead from a zr-asset address to a file on disk. asset_path_from_uri
 * decodes the address to an absolute path, and AssetScope then decides whether that path may be
 * served. The scope serves nothing until allow_folder has succeeded, so the tests call it before
 * they expect a file from resolve.
 */
#include "lib/startup/asset_scope.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(AssetUri, DecodesThePathOrRefuses) {
    struct Case {
        std::string uri;
        std::optional<std::string> path;
    };
    // What follows the slash after the host is decoded and must itself be absolute: %2Fa%2Fb.png
    // gives /a/b.png, while relative.png gives nothing. Query and fragment are cut off. An encoded
    // zero byte, a cut-off escape such as %2 and a non-hex one such as %zz refuse the whole
    // address.
    const Case cases[] = {
        {"zr-asset://localhost/%2Fdata%2Fbackgrounds%2Fbackground-1.png", "/data/backgrounds/background-1.png"},
        {"zr-asset://localhost//data/a%20b.png", "/data/a b.png"},
        {"zr-asset://localhost/%2Fa%2Fb.png?x=1#frag", "/a/b.png"},
        {"zr-asset://localhost/%2fa%2Fb%c3%a4.png", "/a/b\xc3\xa4.png"},
        {"zr-asset://localhost/relative.png", std::nullopt},
        {"zr-asset://localhost/", std::nullopt},
        {"zr-asset://localhost/%2Fa%00.png", std::nullopt},
        {"zr-asset://localhost/%2Fa%2", std::nullopt},
        {"zr-asset://localhost/%2Fa%zz", std::nullopt},
        {"zr-asset://otherhost/%2Fa.png", std::nullopt},
        {"file:///a.png", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = zr::asset_path_from_uri(c.uri);
        if (c.path) {
            ASSERT_TRUE(got.has_value()) << c.uri;
            EXPECT_EQ(got->string(), *c.path) << c.uri;
        } else {
            // The message is built only when the check fails, which is when got holds a path.
            EXPECT_FALSE(got.has_value()) << c.uri << " gave " << got->string();
        }
    }
}

TEST(AssetScope, ServesOnlyRegularFilesDirectlyInTheStore) {
    zr::test::TempDir tmp;
    const fs::path store = tmp / "backgrounds";
    fs::create_directories(store / "sub");
    fs::create_directories(tmp / "outside");
    touch(store / "background-1.png");
    touch(store / "sub" / "nested.png");
    touch(tmp / "outside" / "secret.png");
    touch(tmp / "sibling.png");
    // A link in the store does not widen it: this one leads outside and is refused, while
    // link-in.png stays inside and is served.
    fs::create_symlink(tmp / "outside" / "secret.png", store / "link-out.png");
    fs::create_symlink(store / "background-1.png", store / "link-in.png");
    fs::create_directory_symlink(tmp / "outside", store / "dirlink");
    fs::create_directory(store / "folder.png");
    touch(store / "Photo.JPEG");
    touch(store / "page.html");
    touch(store / "script.js");
    touch(store / "noext");
    // The name ends in .png but the target is a page, so the type has to be judged by the target.
    fs::create_symlink(store / "page.html", store / "page-link.png");

    zr::AssetScope scope;
    EXPECT_FALSE(scope.resolve(store / "background-1.png").has_value()) << "nothing is allowed before setup";
    ASSERT_TRUE(scope.allow_folder(store).ok());

    struct Case {
        fs::path path;
        bool served;
    };
    // Paths with . or .. are refused even where they lead to a served file, as
    // sub/../background-1.png does. Extensions match in any case, so Photo.JPEG is served.
    const Case cases[] = {
        {store / "background-1.png", true},
        {store / "link-in.png", true},
        {store / "sub" / "nested.png", false},
        {store / "sub" / ".." / "background-1.png", false},
        {store / "." / "background-1.png", false},
        {store / ".." / "sibling.png", false},
        {store / "link-out.png", false},
        {store / "dirlink" / "secret.png", false},
        {store / "folder.png", false},
        {store / "Photo.JPEG", true},
        {store / "page.html", false},
        {store / "script.js", false},
        {store / "noext", false},
        {store / "page-link.png", false},
        {store / "missing.png", false},
        {store, false},
        {tmp / "sibling.png", false},
        {"/etc/passwd", false},
        {"background-1.png", false},
    };
    for (const auto& c : cases) {
        auto got = scope.resolve(c.path);
        EXPECT_EQ(got.has_value(), c.served) << c.path;
        // Apart from Photo.JPEG, the served cases are background-1.png and the link to it, and
        // both must resolve to the real file.
        if (got && c.path.filename() != "Photo.JPEG") {
            EXPECT_EQ(*got, fs::canonical(store / "background-1.png"));
        }
    }
}

// The folder is allowed through a link, yet files are found by the link's path and by the real
// one.
TEST(AssetScope, AllowedFolderIsCanonicalised) {
    zr::test::TempDir tmp;
    fs::create_directories(tmp / "real");
    touch(tmp / "real" / "a.png");
    fs::create_directory_symlink(tmp / "real", tmp / "alias");
    zr::AssetScope scope;
    ASSERT_TRUE(scope.allow_folder(tmp / "alias").ok());
    EXPECT_TRUE(scope.resolve(tmp / "alias" / "a.png").has_value());
    EXPECT_TRUE(scope.resolve(tmp / "real" / "a.png").has_value());
}

TEST(AssetScope, RefusesToAllowAMissingFolderOrAFile) {
    zr::test::TempDir tmp;
    touch(tmp / "file");
    zr::AssetScope scope;
    EXPECT_FALSE(scope.allow_folder(tmp / "missing").ok());
    EXPECT_FALSE(scope.allow_folder(tmp / "file").ok());
}

}  // namespace
