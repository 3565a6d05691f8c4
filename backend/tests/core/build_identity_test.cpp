/*
 * Checks that the version constants of the build agree with each other and with the package files
 * that repeat the version.
 */
#include "lib/core/build_identity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/update/update.hpp"

namespace zr {
namespace {

// The fixtures path comes in as a macro; three levels above it lies the directory that holds
// packaging.
const std::filesystem::path kRoot = std::filesystem::path(ZIRERIR_FIXTURES) / ".." / ".." / "..";

// A file that cannot be opened gives an empty string, so the comparison fails instead of throwing.
std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(BuildIdentity, BothSpellingsAreOneVersion) {
    EXPECT_EQ(update::version_key(build::VERSION), update::version_key(build::RELEASE_VERSION));
    EXPECT_EQ(build::VERSION, std::to_string(build::VERSION_MAJOR) + "." + std::to_string(build::VERSION_MINOR) + "." +
                                  std::to_string(build::VERSION_PATCH));
    EXPECT_EQ(update::RUNNING_VERSION, build::RELEASE_VERSION);
}

// The files that must name the version themselves, checked against the build's.
TEST(BuildIdentity, PackageFilesNameTheBuildVersion) {
    const std::string v(build::VERSION);
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(first_line(kRoot / "packaging" / "changelog").rfind("lumatrope-zirerir (" + v + ") ", 0), 0u)
        << "the changelog's top entry must be the version in backend/CMakeLists.txt";
    EXPECT_NE(first_line(kRoot / "packaging" / "lumatrope-zirerir.1").find("\"lumatrope-zirerir " + v + "\""),
              std::string::npos);
}

}  // namespace
}  // namespace zr
