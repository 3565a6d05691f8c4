#include "platform/files.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Every file step refuses a path that the system would cut at its NUL, and touches nothing.
TEST(PlatformFiles, PathsHoldingNulAreRefusedBeforeTheSystemSeesThem) {
    test::TempDir tmp;
    test::write_file(tmp / "a", "kept");
    const fs::path cut = (tmp / "a").string() + std::string(1, '\0') + "/../b";
    const fs::path folder = (tmp / "d").string() + std::string(1, '\0') + "x";
    const std::string refused = "path contains a NUL character";

    EXPECT_EQ(platform::check_path(cut).error(), refused);
    EXPECT_TRUE(platform::check_path(tmp / "a").ok());
    EXPECT_EQ(platform::read_file(cut).error(), refused);
    EXPECT_EQ(platform::make_dirs(folder).error(), refused);
    EXPECT_EQ(platform::create_file_exclusive(cut, "new").error(), refused);
    for (const auto& [target, temp] : {std::pair{cut, tmp / "t.tmp"}, std::pair{tmp / "a", cut}}) {
        auto replaced = platform::replace_file(target, temp, "new");
        ASSERT_TRUE(replaced.has_value());
        EXPECT_EQ(replaced->cause, refused);
    }
    EXPECT_EQ(test::read_file(tmp / "a"), "kept");
    EXPECT_FALSE(fs::exists(tmp / "d"));
    EXPECT_FALSE(fs::exists(tmp / "t.tmp"));
}

}  // namespace
}  // namespace zr
