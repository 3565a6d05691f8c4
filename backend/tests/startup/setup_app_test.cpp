#include "lib/startup/setup_app.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

TEST(SetupApp, CreatesTheStoreWithItsParentsAndAllowsIt) {
    zr::test::TempDir tmp;
    const auto settings = tmp / "a" / "b";
    zr::AssetScope scope;
    ASSERT_TRUE(zr::setup_app(settings, scope).ok());
    ASSERT_TRUE(std::filesystem::is_directory(settings / "backgrounds"));
    std::ofstream(settings / "backgrounds" / "background-1.png") << "png";
    EXPECT_TRUE(scope.resolve(settings / "backgrounds" / "background-1.png").has_value());
    // Running again on an existing store is no error.
    EXPECT_TRUE(zr::setup_app(settings, scope).ok());
}

TEST(SetupApp, FailsWithTheSystemsTextUnderARegularFile) {
    zr::test::TempDir tmp;
    std::ofstream(tmp / "file") << "";
    zr::AssetScope scope;
    auto st = zr::setup_app(tmp / "file" / "settings", scope);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Not a directory (os error 20)");
}

}  // namespace
