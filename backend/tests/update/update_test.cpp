#include "lib/update/update.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/fake_http.hpp"
#include "lib/commands/headless_app.hpp"
#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr::update {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::read_file;
using test::reply;

TEST(VersionKey, TheTwoForms) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> key;
    } cases[] = {
        {"35.0907", 350907},  {"35.9.7", 350907},    {"35.09.07", 350907}, {" 35.0907\r", 350907},
        {"35.10.0", 351000},  {"35.9.100", 351000},  {"+35.+9.+7", 350907}, {"+35.0907", 350907},
        {"36.0", std::nullopt}, {"36.100", std::nullopt}, {"36.0.0.0", std::nullopt}, {"36..0", std::nullopt},
        {"36.0.0-beta", std::nullopt}, {"v36.0.0", std::nullopt}, {"36", std::nullopt}, {"", std::nullopt},
        {"35.+907", std::nullopt}, {"++35.0.0", std::nullopt}, {"-1.0.0", std::nullopt}, {"3 5.0.0", std::nullopt},
        {"35.09a7", std::nullopt}, {"18446744073709551616.0.0", std::nullopt},
        // Wrapping arithmetic: 1844674407370956 x 10000 is 2^64 + 8384.
        {"1844674407370956.0.0", 8384},
    };
    for (const auto& c : cases) EXPECT_EQ(version_key(c.text), c.key) << '"' << c.text << '"';
}

TEST(UpdateFile, LinesAndAvailability) {
    const std::string def = "https://u.example/default.exe";
    struct Case {
        const char* name;
        std::optional<std::string> text;
        UpdateInfo want;
    } cases[] = {
        {"not fetched", std::nullopt, {false, "35.0907", "", def, ""}},
        {"empty file", "", {false, "35.0907", "", def, ""}},
        {"newer, four digits", "35.0908\n", {true, "35.0907", "35.0908", def, ""}},
        {"newer, three numbers", "35.9.8", {true, "35.0907", "35.9.8", def, ""}},
        {"newer minor", "35.10.0", {true, "35.0907", "35.10.0", def, ""}},
        {"newer major", "36.0.0", {true, "35.0907", "36.0.0", def, ""}},
        {"equal key", "35.09.07", {false, "35.0907", "35.09.07", def, ""}},
        {"older", "35.0906", {false, "35.0907", "35.0906", def, ""}},
        {"no key", "36.0", {false, "35.0907", "36.0", def, ""}},
        {"all three lines, CR LF and blanks", "  36.0.0 \r\n https://u.example/new.exe\r\n\tABCDEF \r\nignored\r\n",
         {true, "35.0907", "36.0.0", "https://u.example/new.exe", "ABCDEF"}},
        {"blank second line keeps the default", "36.0.0\n   \nabc123\n", {true, "35.0907", "36.0.0", def, "abc123"}},
        {"comment line first", "# latest version\n36.0.0\n", {false, "35.0907", "# latest version", "36.0.0", ""}},
        {"blank first line", "\n36.0.0\n", {false, "35.0907", "", "36.0.0", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_update_file(c.text, def), c.want) << c.name;
}

TEST(UpdateCheck, FromTheServerAndWithoutIt) {
    FakeHttpServer server([](const FakeRequest& r) {
        if (r.target == "/updates/zirerir/windows_version.txt") return reply(200, "36.0.0\nhttps://u.example/s.exe\nff00\n");
        return reply(404);
    });
    UpdateSource src{server.url("/updates/zirerir/windows_version.txt"), "https://u.example/default.exe", 2000ms};
    EXPECT_EQ(check_update(src), (UpdateInfo{true, "35.0907", "36.0.0", "https://u.example/s.exe", "ff00"}));

    const UpdateInfo nothing{false, "35.0907", "", "https://u.example/default.exe", ""};
    src.update_file_url = server.url("/missing");
    EXPECT_EQ(check_update(src), nothing);
    int dead;
    {
        FakeHttpServer gone([](const FakeRequest&) { return reply(200); });
        dead = gone.port();
    }
    src.update_file_url = "http://127.0.0.1:" + std::to_string(dead) + "/updates/zirerir/windows_version.txt";
    EXPECT_EQ(check_update(src), nothing);

    UpdateSource built = build_update_source();
    EXPECT_EQ(built.update_file_url, std::string("https://") + ZIRERIR_UPDATE_HOST + "/updates/zirerir/windows_version.txt");
    EXPECT_EQ(built.default_installer_url,
              std::string("https://") + ZIRERIR_UPDATE_HOST + "/updates/zirerir/Lumatrope_Zirerir_Setup.exe");
}

TEST(InstallerName, PlainNamesOnly) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://h.example/updates/zirerir/Setup.exe", "Setup.exe"},
        {"https://h.example/Setup.exe?x=1", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example/updates/", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example/a\\b.exe", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example:8443", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example", "h.example"},
        {"https://h.example/..", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example/.", "Lumatrope_Zirerir_Update.exe"},
        {"https://h.example/%2e%2e", "%2e%2e"},
        {"https://h.example/Setup.exe#frag", "Setup.exe#frag"},
    };
    for (const auto& c : cases) EXPECT_EQ(installer_file_name(c.url), c.name) << c.url;
    EXPECT_EQ(installer_file_name(std::string("https://h.example/a\0b", 21)), "Lumatrope_Zirerir_Update.exe");
}

// Seams that save into a test folder and record what would have been opened.
struct Installer {
    test::TempDir dir;
    std::vector<std::vector<std::string>> launched;
    Status launch_result;
    InstallerSeams seams() {
        InstallerSeams s;
        s.folder = [this]() -> Result<std::filesystem::path> { return dir.path() / "cache" / "updates"; };
        s.launch = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return launch_result;
        };
        s.timeout = 5000ms;
        return s;
    }
    std::filesystem::path folder() { return dir.path() / "cache" / "updates"; }
};

TEST(RunUpdate, RefusesBeforeAnyDownload) {
    FakeHttpServer server([](const FakeRequest&) { return reply(200, "installer"); });
    const std::string url = server.url("/Setup.exe");
    struct Case {
        std::string url, sha, message;
    } cases[] = {
        {"HTTP" + url.substr(4), "x", "update URL must be http(s)://"},
        {" " + url, "x", "update URL must be http(s)://"},
        {"ftp://127.0.0.1/Setup.exe", "x", "update URL must be http(s)://"},
        {url, "", "the update has no SHA-256 digest, so it is not installed"},
        {url, " \r\n\t", "the update has no SHA-256 digest, so it is not installed"},
    };
    for (const auto& c : cases) {
        Installer inst;
        HeadlessApp app;
        Status s = run_update(c.url, c.sha, app, inst.seams());
        ASSERT_FALSE(s.ok()) << c.url;
        EXPECT_EQ(s.error(), c.message);
        EXPECT_FALSE(app.exit_code());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(RunUpdate, VerifiesSavesOpensAndExits) {
    const std::string body = "MZ pretend installer bytes";
    const std::string digest = hex_encode(sha256(body));
    FakeHttpServer server([&](const FakeRequest& r) {
        if (r.target == "/go") return reply(302, "", {{"Location", "/updates/zirerir/Setup.exe"}});
        if (r.target == "/gz/Setup.exe") return reply(200, test::gzip_bytes(body), {{"Content-Encoding", "gzip"}});
        return reply(200, body);
    });
    Installer inst;
    HeadlessApp app;
    // Capitals and white space around the digest still match.
    Status s = run_update(server.url("/go"), "  " + ascii_upper(digest) + "\n", app, inst.seams());
    ASSERT_TRUE(s.ok()) << s.error();
    const auto saved = inst.folder() / "go";
    EXPECT_EQ(read_file(saved), body);
    ASSERT_EQ(inst.launched.size(), 1u);
    EXPECT_EQ(inst.launched[0], (std::vector<std::string>{"xdg-open", saved.string()}));
    EXPECT_EQ(app.exit_code(), 0);
    EXPECT_EQ(std::filesystem::status(inst.folder()).permissions(), std::filesystem::perms::owner_all);

    // The decoded bytes are what is verified and saved; the same name is replaced; no
    // temporary file is left beside it.
    HeadlessApp again;
    std::ofstream(inst.folder() / "Setup.exe") << "old";
    s = run_update(server.url("/gz/Setup.exe"), digest, again, inst.seams());
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_file(inst.folder() / "Setup.exe"), body);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(inst.folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Setup.exe", "go"}));
}

TEST(RunUpdate, FailuresLeaveTheApplicationRunning) {
    const std::string body = "installer";
    const std::string digest = hex_encode(sha256(body));
    FakeHttpServer server([&](const FakeRequest& r) {
        if (r.target == "/missing.exe") return reply(404);
        return reply(200, body);
    });
    struct Case {
        const char* name;
        std::string url, sha;
        std::string message;  // whole, or a part when part is set
        bool part = false;
    } cases[] = {
        {"wrong digest", server.url("/Setup.exe"), std::string(64, '0'),
         "checksum mismatch: expected " + std::string(64, '0') + ", got " + digest},
        {"digest of the wrong length", server.url("/Setup.exe"), digest.substr(0, 10),
         "checksum mismatch: expected " + digest.substr(0, 10) + ", got " + digest},
        {"error status", server.url("/missing.exe"), digest, "404 Not Found", true},
        {"no URL the client can use", "http://", digest, "invalid URL", true},
    };
    for (const auto& c : cases) {
        Installer inst;
        HeadlessApp app;
        Status s = run_update(c.url, c.sha, app, inst.seams());
        ASSERT_FALSE(s.ok()) << c.name;
        if (c.part) {
            EXPECT_NE(s.error().find(c.message), std::string::npos) << c.name << ": " << s.error();
        } else {
            EXPECT_EQ(s.error(), c.message) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(inst.folder())) << c.name << ": nothing saved";
        EXPECT_TRUE(inst.launched.empty());
        EXPECT_FALSE(app.exit_code());
    }

    // The folder cannot be made: a regular file stands where a parent folder should be.
    Installer blocked;
    std::ofstream(blocked.dir.path() / "cache") << "a file";
    HeadlessApp app;
    Status s = run_update(server.url("/Setup.exe"), digest, app, blocked.seams());
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("(os error"), std::string::npos) << s.error();
    EXPECT_FALSE(app.exit_code());

    // The opener fails: the saved file stays, the application keeps running.
    Installer no_opener;
    no_opener.launch_result = fail("No such file or directory (os error 2)");
    s = run_update(server.url("/Setup.exe"), digest, app, no_opener.seams());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_file(no_opener.folder() / "Setup.exe"), body);
    EXPECT_FALSE(app.exit_code());
}

TEST(RunUpdate, InstallerMustStayBelow128MiB) {
    constexpr std::size_t limit = 128u * 1024 * 1024;
    FakeHttpServer server([&](const FakeRequest& r) {
        FakeReply rep;
        rep.fill = r.target == "/fits.exe" ? limit - 1 : limit;
        rep.framing = r.target == "/chunked.exe" ? FakeReply::Framing::Chunked : FakeReply::Framing::Length;
        return rep;
    });
    const std::string digest = hex_encode(sha256(std::string(limit - 1, 'z')));
    for (const char* path : {"/big.exe", "/chunked.exe"}) {
        Installer inst;
        HeadlessApp app;
        auto seams = inst.seams();
        seams.timeout = 60000ms;
        Status s = run_update(server.url(path), digest, app, seams);
        ASSERT_FALSE(s.ok()) << path;
        EXPECT_NE(s.error().find("larger than 134217727 bytes"), std::string::npos) << s.error();
    }
    Installer inst;
    HeadlessApp app;
    auto seams = inst.seams();
    seams.timeout = 60000ms;
    Status s = run_update(server.url("/fits.exe"), digest, app, seams);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(std::filesystem::file_size(inst.folder() / "fits.exe"), limit - 1);
}

}  // namespace
}  // namespace zr::update
