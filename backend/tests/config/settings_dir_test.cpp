/*
 * Checks where the settings folder is placed and which folders are refused. The first two tests
 * set environment variables through EnvVar objects and compare the resulting path, down to the
 * password database when no variable helps. The third prepares real folders with given modes and
 * owners, then expects check_settings_folder and setup_app to reach the same verdict. The
 * environment is shared by the whole process, so the variables are set again for each case.
 */
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/settings_dir.hpp"
#include "lib/startup/setup_app.hpp"
#include "support/env_var.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::EnvVar;
namespace fs = std::filesystem;

TEST(SettingsDir, ProgramDataThenXdgDataHomeThenHome) {
    struct Case {
        // nullopt stands for an unset variable and "" for an empty one; both make the lookup move
        // on to the next. The trailing slash in "/pd/" must not change the result.
        std::optional<std::string> program_data, xdg, home;
        std::string expected;
    } cases[] = {
        {"/pd", "/xdg", "/home/u", "/pd/Tessellink/Lumatrope/Zirerir"},
        {"/pd/", std::nullopt, std::nullopt, "/pd/Tessellink/Lumatrope/Zirerir"},
        {"", "/xdg", "/home/u", "/xdg/Tessellink/Lumatrope/Zirerir"},
        {std::nullopt, "/xdg", "/home/u", "/xdg/Tessellink/Lumatrope/Zirerir"},
        {std::nullopt, "", "/home/u", "/home/u/.local/share/Tessellink/Lumatrope/Zirerir"},
        // A relative XDG_DATA_HOME would put the settings below whatever folder the program starts in.
        {std::nullopt, "xdg", "/home/u", "/home/u/.local/share/Tessellink/Lumatrope/Zirerir"},
    };
    for (const auto& c : cases) {
        EnvVar pd("ProgramData", c.program_data), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(settings_dir(), std::filesystem::path(c.expected)) << c.expected;
        EXPECT_EQ(backgrounds_dir(settings_dir()), std::filesystem::path(c.expected) / "backgrounds");
    }
}

TEST(SettingsDir, WithoutHomeTheUsersOwnHomeFromThePasswordDatabase) {
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    // Copied into a path straight away, because getpwuid may return storage that a later lookup
    // overwrites.
    const fs::path expected = fs::path(pw->pw_dir) / ".local" / "share" / "Tessellink" / "Lumatrope" / "Zirerir";
    // Runs once with all three variables unset and once with all of them empty; the result must be
    // the same.
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        std::optional<std::string> v = empty ? std::optional<std::string>(empty) : std::nullopt;
        EnvVar pd("ProgramData", v), xdg("XDG_DATA_HOME", v), home("HOME", v);
        EXPECT_EQ(settings_dir(), expected);
    }
}

// Another local user must not be able to plant the salt or settings.json we then trust.
TEST(SettingsDir, FolderOfAnotherUserOrWritableByOthersIsRefused) {
    test::TempDir tmp;
    // Giving a folder to another uid needs root, so that case is skipped for other users. It is
    // also why its expected text can name 0 as the running user.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::string folder;                  // under tmp
        unsigned mode;                       // of folder, 0: do not create it
        unsigned store_mode;                 // of its backgrounds folder, 0: none
        bool foreign_owner;                  // chowned to another uid (needs root)
        std::string reason;                  // after "settings folder {path}: ", empty: accepted
        std::string refused_sub = "";        // the refused folder below folder
    };
    const Case cases[] = {
        {"missing", "a", 0, 0, false, ""},
        {"own, private", "b", 0700, 0, false, ""},
        {"own, readable by all", "c", 0755, 0755, false, ""},
        {"writable by all", "d", 0777, 0, false, "writable by other users (mode 0777)"},
        {"writable by the group", "e", 0770, 0, false, "writable by other users (mode 0770)"},
        {"sticky but shared", "f", 01777, 0, false, "writable by other users (mode 1777)"},
        {"image store writable by all", "g", 0700, 0777, false, "writable by other users (mode 0777)", "backgrounds"},
        {"another user's", "h", 0700, 0, true, "owned by user 65534, not by the user running the program (0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreign_owner && !root) continue;
        const fs::path dir = tmp.path() / c.folder;
        if (c.mode != 0) {
            fs::create_directory(dir);
            // Set separately because the mode given at creation is cut down by the umask, which
            // could turn 0777 into 0755.
            ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        }
        if (c.store_mode != 0) {
            fs::create_directory(dir / "backgrounds");
            ASSERT_EQ(::chmod((dir / "backgrounds").c_str(), c.store_mode), 0);
        }
        if (c.foreign_owner) {
            ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        }
        // The check runs before setup_app, so its verdict is on the folder exactly as prepared. A
        // missing folder passes it.
        auto st = check_settings_folder(dir);
        AssetScope scope;
        auto setup = setup_app(dir, scope);
        if (c.reason.empty()) {
            EXPECT_TRUE(st.ok()) << st.error();
            EXPECT_TRUE(setup.ok()) << setup.error();
        } else {
            // The error names the folder at fault: for the image store case that is "backgrounds",
            // not its parent.
            const fs::path refused = c.refused_sub.empty() ? dir : dir / c.refused_sub;
            ASSERT_FALSE(st.ok());
            EXPECT_EQ(st.error(), "settings folder " + refused.string() + ": " + c.reason);
            ASSERT_FALSE(setup.ok());
            EXPECT_EQ(setup.error(), st.error());
            // The store may exist only if this test made it, which shows that setup_app stopped
            // before creating anything.
            EXPECT_EQ(fs::exists(dir / "backgrounds"), c.store_mode != 0) << "nothing made inside a refused folder";
        }
    }

    // Neither path is a usable folder whatever its mode or owner: one is a regular file, the other
    // would depend on the working directory.
    test::write_file(tmp / "file", "");
    EXPECT_EQ(check_settings_folder(tmp / "file").error(), "settings folder " + (tmp / "file").string() + ": not a folder");
    EXPECT_EQ(check_settings_folder("rel/Zirerir").error(), "settings folder rel/Zirerir: not an absolute path");
}

}  // namespace
}  // namespace zr
