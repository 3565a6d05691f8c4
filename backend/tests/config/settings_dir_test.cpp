#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "config/settings_dir.hpp"
#include "support/env_var.hpp"

namespace zr {
namespace {

using test::EnvVar;

TEST(SettingsDir, ProgramDataThenXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> program_data, xdg, home;
        std::string expected;
    } cases[] = {
        {"/pd", "/xdg", "/home/u", "/pd/Tessellink/Lumatrope/Zirerir"},
        {"/pd/", std::nullopt, std::nullopt, "/pd/Tessellink/Lumatrope/Zirerir"},
        {"", "/xdg", "/home/u", "/xdg/Tessellink/Lumatrope/Zirerir"},
        {std::nullopt, "/xdg", "/home/u", "/xdg/Tessellink/Lumatrope/Zirerir"},
        {std::nullopt, "", "/home/u", "/home/u/.local/share/Tessellink/Lumatrope/Zirerir"},
    };
    for (const auto& c : cases) {
        EnvVar pd("ProgramData", c.program_data), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(settings_dir(), std::filesystem::path(c.expected)) << c.expected;
        EXPECT_EQ(backgrounds_dir(settings_dir()), std::filesystem::path(c.expected) / "backgrounds");
    }
}

}  // namespace
}  // namespace zr
