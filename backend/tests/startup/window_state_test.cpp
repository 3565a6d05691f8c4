/*
 * Saves, loads, locates and cleans up window state files in real temporary folders. The round trip
 * writes a map of window names to states and reads it back; the reading tests show that bad input
 * drops entries or gives an empty map instead of an error. The folder tests steer the location
 * through environment variables, which EnvVar puts back, and check that an unfit folder is refused
 * with its reason.
 */
#include "lib/startup/window_state.hpp"

#include <fstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/env_var.hpp"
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
    // The raw text is searched because a stray key would go unseen in the map that was read back.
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
    // A size that is zero, quoted or fractional drops its window. In the last row main survives
    // without its position, since x came without y, and bad has no size, so one of two entries
    // remains.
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
    // The parent folder would have to be made where a regular file stands, which gives EEXIST,
    // number 17 on Linux.
    auto st = zr::write_window_states(tmp / "file" / ".window-state.json", {{"main", zr::WindowState{1280, 800, std::nullopt, std::nullopt, false, false}}});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "File exists (os error 17)");
}

TEST(WindowState, FolderFromXdgConfigHomeElseTheHomeOfThePasswordDatabase) {
    using zr::test::EnvVar;
    {
        EnvVar xdg("XDG_CONFIG_HOME", "/cfg"), home("HOME", "/home/u");
        EXPECT_EQ(zr::window_state_folder("com.x"), std::filesystem::path("/cfg/com.x"));
    }
    {
        // A relative XDG_CONFIG_HOME is passed over in favour of .config under HOME.
        EnvVar xdg("XDG_CONFIG_HOME", "relative"), home("HOME", "/home/u");
        EXPECT_EQ(zr::window_state_folder("com.x"), std::filesystem::path("/home/u/.config/com.x"));
    }
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EnvVar xdg("XDG_CONFIG_HOME", std::nullopt), home("HOME", std::nullopt);
    EXPECT_EQ(zr::window_state_folder("com.x"), std::filesystem::path(pw->pw_dir) / ".config" / "com.x");
}

TEST(WindowState, FolderOthersMayWriteIsRefusedWithItsPathAndReason) {
    using zr::test::EnvVar;
    zr::test::TempDir tmp;
    EnvVar xdg("XDG_CONFIG_HOME", tmp.path().string());
    const auto folder = tmp / "com.x";
    // A folder that is not there yet is accepted and its path returned.
    auto missing = zr::window_state_file("com.x");
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(*missing, folder / ".window-state.json");

    std::filesystem::create_directory(folder);
    // Set by chmod because the umask would take bits off a mode given at creation.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    auto shared = zr::window_state_file("com.x");
    ASSERT_FALSE(shared.ok());
    EXPECT_EQ(shared.error(), "window state folder " + folder.string() + ": writable by other users (mode 0777)");

    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    // Giving a folder away needs root, so other users skip this part. Mode 0700 was set first,
    // which leaves the owner as the only reason to refuse.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        auto foreign = zr::window_state_file("com.x");
        ASSERT_FALSE(foreign.ok());
        EXPECT_EQ(foreign.error(), "window state folder " + folder.string() +
                                       ": owned by user 65534, not by the user running the program (0)");
    }
}

TEST(WindowState, APipeOrARunawayFileGivesNoState) {
    zr::test::TempDir tmp;
    // Nobody writes to this pipe, so an ordinary open for reading would wait forever.
    ASSERT_EQ(::mkfifo((tmp / "pipe.json").c_str(), 0600), 0);
    EXPECT_TRUE(zr::read_window_states(tmp / "pipe.json").empty());
    const std::string one = R"({"main": {"width": 1280, "height": 800}})";
    // Trailing spaces are valid JSON, so size alone decides: this file is over the limit by the
    // length of one, while fits.json has exactly the limit and is read.
    std::ofstream(tmp / "big.json") << one << std::string(zr::kMaxWindowStateBytes, ' ');
    EXPECT_TRUE(zr::read_window_states(tmp / "big.json").empty());
    std::ofstream(tmp / "fits.json") << one << std::string(zr::kMaxWindowStateBytes - one.size(), ' ');
    EXPECT_EQ(zr::read_window_states(tmp / "fits.json").size(), 1u);
}

// What a killed write left beside the file goes at the next start; a live process's stays.
TEST(WindowState, LeftoversOfEndedWritesAreRemoved) {
    zr::test::TempDir tmp;
    const auto file = tmp / zr::kWindowStateFile;
    const std::string live = std::string(zr::kWindowStateFile) + "." + std::to_string(::getpid()) + ".tmp";
    // Above 4194304 (2^22), the highest process id limit on Linux, so no running process can own
    // this name.
    const std::string gone = std::string(zr::kWindowStateFile) + ".4194305.tmp";
    for (const auto& name : {live, gone, std::string(zr::kWindowStateFile)}) std::ofstream(tmp / name) << "{";
    zr::remove_window_state_leftovers(file);
    EXPECT_FALSE(std::filesystem::exists(tmp / gone));
    EXPECT_TRUE(std::filesystem::exists(tmp / live));
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
