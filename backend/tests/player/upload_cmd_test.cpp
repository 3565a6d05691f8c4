// The upload as the page starts it, through the test driver zirerir-cmd in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fakes/fake_player.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::command_output;
using test::FakePlayer;
using test::shell_quote;

// Output lines of zirerir-cmd NAME JSON, run with ProgramData under dir.
std::vector<std::string> run_cmd(const test::TempDir& dir, const std::string& name, const std::string& json) {
    // The driver is looked up beside the running test binary, so the working directory does not
    // matter, but both have to be built into one directory.
    const auto driver = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zirerir-cmd";
    // The JSON is full of double quotes and must pass the shell as one argument; name goes in
    // unquoted and has to be a plain word. Error output is merged in, so a stray message also
    // fails the exact comparisons.
    std::string line = "ProgramData=" + shell_quote((dir / "pd").string()) + " " + shell_quote(driver.string()) + " " + name +
                       " " + shell_quote(json) + " 2>&1";
    std::vector<std::string> out;
    std::istringstream lines(command_output(line));
    for (std::string l; std::getline(lines, l);) out.push_back(l);
    return out;
}

// Builds the JSON by joining text, so a quote or backslash in the password or path would break it.
// The player object must stay the last key, because the connection tests cut the text from there
// to the end.
std::string upload_args(const FakePlayer& fake, const std::string& password, const std::string& overlay_path) {
    return R"({"design":{"id":"d-1","name":"Lobby","background":{"kind":"color","color":"#102030"},)"
           R"("overlay":{"kind":"image","imagePath":")" + overlay_path + R"(","x":0,"y":0,"width":1920,"height":1080},)"
           R"("layoutMode":"overlay"},)"
           R"("player":{"id":"player-42","name":"Foyer","ip":")" + fake.address() +
           R"(","https":false,"dwsUsername":"admin","dwsPassword":")" + password + R"("}})";
}

TEST(UploadCommand, SequenceSeenByThePlayer) {
    for (const char* algorithm : {"MD5", "SHA-256"}) {
        SCOPED_TRACE(algorithm);
        test::TempDir dir;
        const std::string overlay = (dir / "overlay.png").string();
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the other process reads them.
        std::ofstream(overlay, std::ios::binary) << "overlay-bytes";
        FakePlayer::Config cfg;
        cfg.algorithm = algorithm;
        FakePlayer fake(cfg);

        auto out = run_cmd(dir, "upload_to_player", upload_args(fake, "s3cret", overlay));
        const std::string event = R"(event upload:progress {"playerId":"player-42","stage":")";
        const std::vector<std::string> want = {
            event + R"(connecting","message":"Connecting to player..."})",
            event + R"(compiling","message":"Compiling BrightScript..."})",
            event + R"(uploading-background","message":"Uploading background image..."})",
            event + R"(uploading-overlay","message":"Uploading overlay image..."})",
            event + R"(uploading-script","message":"Uploading autorun.brs..."})",
            event + R"(rebooting","message":"Rebooting player..."})",
            event + R"(done","message":"Upload complete."})",
            R"(resolve {"model":"XT1144","uniqueId":"D7E8F9000123","bootVersion":"8.5.36","osVersion":"8.5.47"})",
        };
        EXPECT_EQ(out, want);

        // One row per request, with empty fields where nothing is checked. The first GET goes out
        // without credentials and is repeated once the challenge is known; that challenge then
        // serves the whole run, so nc climbs from 1 to 5. The digest uri lacks the /api/v1 that
        // the target has.
        struct Seen {
            std::string method, target, file, uri, nc;
        } seen[] = {
            {"GET", "/api/v1/info", "", "", ""},
            {"GET", "/api/v1/info", "", "/info", "00000001"},
            {"PUT", "/api/v1/files/sd", "bg.png", "/files/sd", "00000002"},
            {"PUT", "/api/v1/files/sd", "overlay.png", "/files/sd", "00000003"},
            {"PUT", "/api/v1/files/sd", "autorun.brs", "/files/sd", "00000004"},
            {"PUT", "/api/v1/control/reboot", "", "/control/reboot", "00000005"},
        };
        auto reqs = fake.requests();
        // Stops here on a mismatch, as the loop uses the same index for both lists.
        ASSERT_EQ(reqs.size(), std::size(seen));
        for (std::size_t i = 0; i < reqs.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& r = reqs[i];
            EXPECT_EQ(r.method, seen[i].method);
            EXPECT_EQ(r.target, seen[i].target);
            EXPECT_EQ(r.has_header("Authorization"), i > 0);
            EXPECT_EQ(r.authorized, i > 0);
            // The first request carries no digest to look up.
            if (i > 0) {
                EXPECT_EQ(r.digest.at("uri"), seen[i].uri);
                EXPECT_EQ(r.digest.at("nc"), seen[i].nc);
                EXPECT_EQ(r.digest.at("algorithm"), algorithm);
            }
            if (!seen[i].file.empty()) {
                auto part = test::parse_upload(r);
                ASSERT_TRUE(part.has_value());
                EXPECT_EQ(part->file_name, seen[i].file);
            }
        }
        // Index 3 is the overlay: two GETs and the background come before it.
        EXPECT_EQ(test::parse_upload(reqs[3])->bytes, "overlay-bytes");
    }
}

// The two requests are the one that fetches the challenge and the one with the wrong response. A
// refused login is not retried, and the run ends before compiling.
TEST(UploadCommand, WrongPasswordEndsAfterTwoRequests) {
    test::TempDir dir;
    FakePlayer fake;
    const std::string password = "Wr0ng-Pa55word";
    auto out = run_cmd(dir, "upload_to_player", upload_args(fake, password, ""));
    EXPECT_EQ(out, (std::vector<std::string>{
                       R"(event upload:progress {"playerId":"player-42","stage":"connecting","message":"Connecting to player..."})",
                       R"x(reject "authentication failed (invalid DWS username or password)")x"}));
    EXPECT_EQ(fake.requests().size(), 2u);
    // Error output is among these lines, so the password must not show up there either.
    for (const auto& line : out) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST(UploadCommand, TestConnectionKeepsThePlayersKeyOrder) {
    test::TempDir dir;
    FakePlayer fake;
    std::string args = upload_args(fake, "s3cret", "");
    // Cuts from the player key to the end, which keeps both closing braces; the new opening brace
    // makes it {"player":{...}}.
    args = "{" + args.substr(args.find("\"player\""));
    auto out = run_cmd(dir, "test_connection", args);
    // Compared as text, so keys that came back sorted would fail.
    EXPECT_EQ(out, std::vector<std::string>{"resolve " + FakePlayer::Config{}.info_body});
}

TEST(UploadCommand, TestConnectionRefusesAReplyNestedTooDeep) {
    test::TempDir dir;
    FakePlayer::Config config;
    // The brackets balance, so depth is the one thing wrong with the reply. At 300000 levels, a
    // parser that recurses without a limit could exhaust its stack; here the driver must still
    // print a reject line.
    config.info_body = R"({"data":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    FakePlayer fake(config);
    std::string args = upload_args(fake, "s3cret", "");
    args = "{" + args.substr(args.find("\"player\""));
    EXPECT_EQ(run_cmd(dir, "test_connection", args),
              std::vector<std::string>{R"(reject "parse /info response: JSON nests deeper than 128 levels")"});
}

}  // namespace
}  // namespace zr
