/*
 * Puts the XDG variables and HOME into chosen states and checks which folder comes out: an
 * absolute variable, else a default below HOME, else the same default below the password
 * database's home. The EnvVar objects hold a state for their scope, so they must be alive while
 * the lookup runs.
 */
#include "platform/user_folders.hpp"

#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/update/update.hpp"
#include "support/env_var.hpp"

namespace zr::platform {
namespace {

using test::EnvVar;
namespace fs = std::filesystem;

// Gives an empty path when the effective user has no entry, which the is_absolute assertion below
// catches before the table is built on it.
fs::path password_home() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw != nullptr ? fs::path(pw->pw_dir) : fs::path();
}

// A relative or empty value is ignored, as is a relative HOME; the password database gives the
// home when HOME does not.
TEST(UserFolders, AbsoluteVariableElseBelowTheHome) {
    const fs::path pw = password_home();
    ASSERT_TRUE(pw.is_absolute());
    struct Case {
        XdgFolder which;
        const char* variable;
        // nullopt means the variable is unset, while "" means set but empty; both must lead to the
        // fallback.
        std::optional<std::string> value, home;
        fs::path expected;
    } cases[] = {
        {XdgFolder::Data, "XDG_DATA_HOME", "/xdg", "/home/u", "/xdg"},
        {XdgFolder::Data, "XDG_DATA_HOME", "relative", "/home/u", "/home/u/.local/share"},
        {XdgFolder::Data, "XDG_DATA_HOME", "", "/home/u", "/home/u/.local/share"},
        {XdgFolder::Config, "XDG_CONFIG_HOME", "/cfg", std::nullopt, "/cfg"},
        {XdgFolder::Config, "XDG_CONFIG_HOME", std::nullopt, "/home/u", "/home/u/.config"},
        {XdgFolder::Config, "XDG_CONFIG_HOME", "./cfg", "home/u", pw / ".config"},
        {XdgFolder::Cache, "XDG_CACHE_HOME", "/cache", "/home/u", "/cache"},
        {XdgFolder::Cache, "XDG_CACHE_HOME", "cache", std::nullopt, pw / ".cache"},
        {XdgFolder::Cache, "XDG_CACHE_HOME", std::nullopt, "", pw / ".cache"},
    };
    for (const auto& c : cases) {
        // Both objects end with the iteration, so one row's values cannot reach the next.
        EnvVar variable(c.variable, c.value), home("HOME", c.home);
        EXPECT_EQ(xdg_folder(c.which), std::optional<fs::path>(c.expected)) << c.variable << " " << c.expected;
    }
}

TEST(UserFolders, UpdateDownloadsWithoutHomeGoBelowThePasswordDatabaseHome) {
    // With neither variable set, the password database is the one source left for the update
    // folder.
    EnvVar cache("XDG_CACHE_HOME", std::nullopt), home("HOME", std::nullopt);
    auto folder = update::installer_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, password_home() / ".cache" / "com.tessellink.zirerir" / "updates");
}

}  // namespace
}  // namespace zr::platform
