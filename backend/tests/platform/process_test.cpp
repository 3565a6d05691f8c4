/*
 * Starts real child programs without waiting for them and checks that an argument full of shell
 * characters arrives unchanged, and that a missing program or an empty argument list is reported
 * to the caller with the system's message.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

TEST(SpawnDetached, ArgumentsArriveIntactAndNothingWaits) {
    test::TempDir tmp;
    auto out = tmp / "out";
    const std::string tricky = "a b 'c' \"d\" $HOME; `x` | y";
    // The text goes in as $1, outside the script, so the shell does not parse it. It is written to
    // a .part file and then renamed, so once the output exists it is complete.
    auto s = platform::spawn_detached({"sh", "-c", "printf '%s' \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"", "sh",
                                       tricky, out.string()});
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(out); })) << "the started program wrote nothing";
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), tricky);
}

TEST(SpawnDetached, MissingProgramIsTheSystemsMessage) {
    struct Case {
        std::vector<std::string> argv;
        std::string message;
    } cases[] = {
        {{"zirerir-no-such-program-here"}, "No such file or directory (os error 2)"},
        {{"/nonexistent/opener", "http://x"}, "No such file or directory (os error 2)"},
        {{}, "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        auto s = platform::spawn_detached(c.argv);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), c.message);
    }
}

}  // namespace
}  // namespace zr
