#include "lib/startup/setup_app.hpp"

#include <unistd.h>

#include <fstream>
#include <string>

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

// A save killed part-way leaves its temporary file; at start the files of processes that
// are gone go, those of a live process (a save under way) stay, and nothing else is touched.
TEST(SetupApp, RemovesTemporarySettingsFilesOfEndedProcesses) {
    zr::test::TempDir tmp;
    const auto settings = tmp / "settings";
    std::filesystem::create_directories(settings);
    // Above the largest process id Linux hands out.
    const std::string gone = "settings.json.4194305.tmp";
    const std::string live = "settings.json." + std::to_string(::getpid()) + ".tmp";
    const char* kept[] = {"settings.json", "settings.json.tmp", "settings.json.x1.tmp", "settings.json.01.tmp",
                          "settings.json.-1.tmp", "settings.json.0.tmp", "other.4194305.tmp"};
    for (const auto& name : {gone, live}) std::ofstream(settings / name) << "{";
    for (const char* name : kept) std::ofstream(settings / name) << "{";
    std::filesystem::create_directories(settings / "settings.json.4194306.tmp");

    zr::AssetScope scope;
    ASSERT_TRUE(zr::setup_app(settings, scope).ok());
    EXPECT_FALSE(std::filesystem::exists(settings / gone));
    EXPECT_TRUE(std::filesystem::exists(settings / live));
    for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(settings / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(settings / "settings.json.4194306.tmp"));
}

TEST(SetupApp, FailsWithTheSystemsTextUnderARegularFile) {
    zr::test::TempDir tmp;
    std::ofstream(tmp / "file") << "";
    zr::AssetScope scope;
    auto st = zr::setup_app(tmp / "file" / "settings", scope);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Not a directory (os error 20)");
}

// The same for every file the program writes apart first, in the settings folder and the
// image store, where the file system cannot keep such a file unnamed.
TEST(SetupApp, RemovesEveryKindOfLeftoverOfEndedProcesses) {
    zr::test::TempDir tmp;
    const auto settings = tmp / "settings";
    const auto store = settings / "backgrounds";
    std::filesystem::create_directories(store);
    const std::string live = std::to_string(::getpid());
    const std::filesystem::path gone[] = {settings / ".password-key-salt.4194305.tmp",
                                          settings / "lumatrope-zirerir.cfg.4194305.tmp", settings / ".4194305-0.new",
                                          store / ".4194305-3.new"};
    const std::filesystem::path kept[] = {settings / (".password-key-salt." + live + ".tmp"), store / ("." + live + "-0.new"),
                                          store / "background-4194305.png", store / ".4194305.tmp",
                                          settings / "frequency.cfg.4194305.tmp"};
    for (const auto& p : gone) std::ofstream(p) << "partial";
    for (const auto& p : kept) std::ofstream(p) << "kept";
    zr::AssetScope scope;
    ASSERT_TRUE(zr::setup_app(settings, scope).ok());
    for (const auto& p : gone) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

}  // namespace
