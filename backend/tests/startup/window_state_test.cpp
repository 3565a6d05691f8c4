#include "lib/startup/window_state.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

TEST(WindowState, RoundTripsEveryKeptKind) {
    zr::test::TempDir tmp;
    const auto file = tmp / "cfg" / ".window-state.json";
    std::map<std::string, zr::WindowState> states;
    states["main"] = zr::WindowState{1500, 900, 40, -20, true, false};
    states["other"] = zr::WindowState{1280, 800, std::nullopt, std::nullopt, false, true};
    ASSERT_TRUE(zr::write_window_states(file, states).ok());
    auto back = zr::read_window_states(file);
    ASSERT_EQ(back.size(), 2u);
    const auto& m = back.at("main");
    EXPECT_EQ(m.width, 1500);
    EXPECT_EQ(m.height, 900);
    EXPECT_EQ(m.x, 40);
    EXPECT_EQ(m.y, -20);
    EXPECT_TRUE(m.maximized);
    EXPECT_FALSE(m.fullscreen);
    const auto& o = back.at("other");
    EXPECT_FALSE(o.x.has_value());
    EXPECT_TRUE(o.fullscreen);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("visible"), std::string::npos);
}

TEST(WindowState, BrokenContentGivesNoState) {
    zr::test::TempDir tmp;
    struct Case {
        std::string text;
        std::size_t entries;
    };
    const Case cases[] = {
        {"", 0},
        {"not json", 0},
        {"[1,2]", 0},
        {R"({"main": 5})", 0},
        {R"({"main": {"width": 0, "height": 800}})", 0},
        {R"({"main": {"width": "1280", "height": 800}})", 0},
        {R"({"main": {"width": 1280.5, "height": 800}})", 0},
        {R"({"main": {"width": 1280, "height": 800, "x": 3}, "bad": {}})", 1},
    };
    for (const auto& c : cases) {
        std::ofstream(tmp / "s.json") << c.text;
        auto got = zr::read_window_states(tmp / "s.json");
        EXPECT_EQ(got.size(), c.entries) << c.text;
        if (!got.empty()) {
            EXPECT_FALSE(got.begin()->second.x.has_value()) << "a lone x is no position";
        }
    }
    EXPECT_TRUE(zr::read_window_states(tmp / "missing.json").empty());
}

TEST(WindowState, WriteFailsUnderARegularFile) {
    zr::test::TempDir tmp;
    std::ofstream(tmp / "file") << "";
    auto st = zr::write_window_states(tmp / "file" / ".window-state.json", {{"main", zr::WindowState{1280, 800, std::nullopt, std::nullopt, false, false}}});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "File exists (os error 17)");
}

}  // namespace
