/*
 * Follows an update from its version text to an opened installer, using local fake HTTP servers
 * and packages built by dpkg-deb. The early tests take single steps: comparing versions, reading
 * the update file, recognising a package, naming the download. The RunUpdate tests pass run_update
 * an Installer's seams, which save under a temporary folder and record the launch command, and a
 * HeadlessApp, whose exit code stays unset unless the program is asked to end. One of them feeds
 * the URL and digest found by check_update straight into run_update. Loops over cases make a fresh
 * Installer each round, so files and launches do not carry over.
 */
#include "lib/update/update.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "fakes/fake_http.hpp"
#include "lib/commands/headless_app.hpp"
#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"
#include "lib/update/deb_package.hpp"
#include "support/files.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace zr::update {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::read_file;
using test::reply;

// A package of the given architecture, built by dpkg-deb; compression is its -Z choice,
// which the control member gets too.
std::string make_deb(const std::string& arch, const std::string& compression = "xz") {
    // Everything is built in a folder that goes when this function returns, so the package leaves
    // as bytes in memory and not as a path.
    test::TempDir dir;
    test::write_file(dir / "root" / "DEBIAN" / "control",
                     "Package: lumatrope-zirerir\nVersion: 36.0.0\nArchitecture: " + arch +
                         "\nMaintainer: Tessellink\nDescription: update test package\n");
    test::write_file(dir / "root" / "usr" / "share" / "doc" / "lumatrope-zirerir" / "note", "new version\n");
    const auto out = dir / "out.deb";
    // The command's result is not looked at: if no package was made, out.deb reads as empty and
    // the check for the ar header below reports it.
    test::command_output("dpkg-deb --root-owner-group -Z" + compression + " --build " + test::shell_quote((dir / "root").string()) +
                         " " + test::shell_quote(out.string()) + " >/dev/null 2>&1");
    std::string bytes = read_file(out);
    EXPECT_TRUE(bytes.starts_with("!<arch>\n")) << "dpkg-deb made no package for " << arch << " (" << compression << ")";
    return bytes;
}

// The architecture of the build, and one it is not.
const std::string& own_arch() {
    static const std::string arch(BUILD_PACKAGE_ARCHITECTURE);
    return arch;
}
// Differs from the build's own in both branches: an arm64 build gets amd64, and any other build
// gets arm64.
std::string foreign_arch() { return own_arch() == "arm64" ? "amd64" : "arm64"; }

TEST(VersionKey, TheTwoForms) {
    // A key is the first number times 10000 plus the rest, where three numbers give the second
    // times 100 plus the third: 35.0907 is 350000 + 907 and 35.9.7 is 350000 + 900 + 7, both
    // 350907. Parts are not held below 100, so 35.9.100 equals 35.10.0. The two-part form needs
    // exactly four digits after the dot, which is why 36.0 and 36.100 have no key. The number
    // 18446744073709551616 is 2^64, one more than 64 bits hold.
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
    // The wanted values are, in order, whether an update is offered, the running version, the
    // file's first line, its second line or the default URL, and its third line, each line
    // trimmed. Lines count by position and blank ones are not skipped: "\n36.0.0\n" has an empty
    // version and 36.0.0 as its URL. An offer needs a key above 350907, so 35.0908 gives one while
    // 35.0906, an equal key or no key does not.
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

    // What a check without a usable answer gives, for an error status and a refused connection
    // alike: no offer, no version, and the default installer URL in place.
    const UpdateInfo nothing{false, "35.0907", "", "https://u.example/default.exe", ""};
    src.update_file_url = server.url("/missing");
    EXPECT_EQ(check_update(src), nothing);
    int dead;
    {
        // Started only to learn a free port; leaving the block destroys it, so the next check
        // finds no server there.
        FakeHttpServer gone([](const FakeRequest&) { return reply(200); });
        dead = gone.port();
    }
    src.update_file_url = "http://127.0.0.1:" + std::to_string(dead) + "/updates/zirerir/windows_version.txt";
    EXPECT_EQ(check_update(src), nothing);

    UpdateSource built = build_update_source();
    EXPECT_EQ(built.update_file_url, std::string("https://") + ZIRERIR_UPDATE_HOST + ZIRERIR_UPDATE_FILE_PATH);
    EXPECT_EQ(built.default_installer_url,
              std::string("https://") + ZIRERIR_UPDATE_HOST + "/updates/zirerir/Lumatrope_Zirerir_Setup.exe");
    // A channel of its own publishes its update file elsewhere on the server.
    UpdateSource linux_channel = update_source("u.example", "/updates/zirerir/linux_version.txt");
    EXPECT_EQ(linux_channel.update_file_url, "https://u.example/updates/zirerir/linux_version.txt");
    EXPECT_EQ(linux_channel.default_installer_url, "https://u.example/updates/zirerir/Lumatrope_Zirerir_Setup.exe");
}

TEST(DebPackage, RecognisedByContent) {
    // Must hold first: installable_deb takes an empty architecture as a system without packages,
    // so the rows below would no longer mean what they say.
    ASSERT_FALSE(own_arch().empty()) << "the build found no package architecture";
    // The architecture is read from the control member, so each round needs that member unpacked
    // another way, with "none" leaving it a plain tar.
    for (const char* compression : {"xz", "gzip", "zstd", "none"}) {
        EXPECT_EQ(deb_architecture(make_deb(own_arch(), compression)), own_arch()) << compression;
    }
    const std::string own = make_deb(own_arch());
    const std::string foreign = make_deb(foreign_arch());
    const std::string all = make_deb("all");
    EXPECT_EQ(deb_architecture(foreign), foreign_arch());
    EXPECT_EQ(deb_architecture(all), "all");

    // A package fits when its architecture is the system's or "all", and nothing fits when the
    // system's is empty. The cut row ends inside the control member: 8 bytes of ar header, 60 + 4
    // for the format version and 60 for the control header make 132, leaving 68 of the 200 for its
    // data.
    struct Case {
        const char* name;
        std::string bytes;
        std::string system_arch;
        bool installable;
    } cases[] = {
        {"own architecture", own, own_arch(), true},
        {"another architecture", foreign, own_arch(), false},
        {"any architecture", all, own_arch(), true},
        {"a system without packages", own, "", false},
        {"a Windows installer", "MZ\x90\0\3\0\0\0 pretend installer", own_arch(), false},
        {"an ar archive of something else", "!<arch>\nREADME/         0           0     0     644     4         `\nhi!\n",
         own_arch(), false},
        {"a cut package", own.substr(0, 200), own_arch(), false},
        {"nothing", "", own_arch(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(installable_deb(c.bytes, c.system_arch), c.installable) << c.name;
}

TEST(InstallerName, PlainNamesOnly) {
    // The name is whatever follows the last slash, with nothing decoded or cut off, so %2e%2e and
    // Setup.exe#frag stay as they are and a URL without a path yields its host. An empty name, one
    // or two dots, or a name holding a question mark, backslash, colon or null byte gives way to
    // the fixed name, as h.example:8443 does for its colon.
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
    // The length is passed because a plain literal would end at the null byte and leave the
    // acceptable name a: 17 characters of scheme and host, a slash, then a, the null byte and b
    // make 21.
    EXPECT_EQ(installer_file_name(std::string("https://h.example/a\0b", 21)), "Lumatrope_Zirerir_Update.exe");
}

// Seams that save into a test folder and record what would have been opened.
struct Installer {
    test::TempDir dir;
    std::vector<std::vector<std::string>> launched;
    // What each recorded launch reports; left alone it counts as success, and the test of a
    // failing opener sets it.
    Status launch_result;
    InstallerSeams seams() {
        InstallerSeams s;
        // The lambdas hold this, so the Installer must outlive its seams. The folder is only named
        // here, not made, which lets tests see whether run_update got as far as creating it.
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
    // The rows with digest x show that the URL is judged before the digest is. The scheme is
    // matched exactly, so capitals or a leading blank are refused, and a digest of white space
    // alone counts as none.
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
    const std::string body = make_deb(own_arch());
    const std::string digest = hex_encode(sha256(body));
    FakeHttpServer server([&](const FakeRequest& r) {
        if (r.target == "/go") return reply(302, "", {{"Location", "/updates/zirerir/zirerir.deb"}});
        if (r.target == "/gz/zirerir.deb") return reply(200, test::gzip_bytes(body), {{"Content-Encoding", "gzip"}});
        return reply(200, body);
    });
    Installer inst;
    HeadlessApp app;
    // Capitals and white space around the digest still match.
    Status s = run_update(server.url("/go"), "  " + ascii_upper(digest) + "\n", app, inst.seams());
    ASSERT_TRUE(s.ok()) << s.error();
    // Named after the URL that was asked for, not after zirerir.deb, where the redirect led.
    const auto saved = inst.folder() / "go";
    EXPECT_EQ(read_file(saved), body);
    ASSERT_EQ(inst.launched.size(), 1u);
    EXPECT_EQ(inst.launched[0], (std::vector<std::string>{"xdg-open", saved.string()}));
    EXPECT_EQ(app.exit_code(), 0);
    EXPECT_EQ(std::filesystem::status(inst.folder()).permissions(), std::filesystem::perms::owner_all);

    // The decoded bytes are what is verified and saved; the same name is replaced; no
    // temporary file is left beside it; a package without a name of its own in the URL is
    // saved under a package's name.
    HeadlessApp again;
    std::ofstream(inst.folder() / "zirerir.deb") << "old";
    s = run_update(server.url("/gz/zirerir.deb"), digest, again, inst.seams());
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_file(inst.folder() / "zirerir.deb"), body);
    HeadlessApp unnamed;
    s = run_update(server.url("/updates/"), digest, unnamed, inst.seams());
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(inst.launched.back(), (std::vector<std::string>{"xdg-open", (inst.folder() / "Lumatrope_Zirerir_Update.deb").string()}));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(inst.folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lumatrope_Zirerir_Update.deb", "go", "zirerir.deb"}));
}

// From the check to the end: what this system cannot install is saved and named, and the
// program runs on; its own package is opened and the program ends.
TEST(RunUpdate, OnlyAPackageOfThisSystemEndsTheProgram) {
    const std::string exe = "MZ\x90\0 pretend Windows installer";
    const std::string own = make_deb(own_arch());
    const std::string foreign = make_deb(foreign_arch());
    // Has the fields of a control file and, below, a .deb name, but no ar archive around them, so
    // only a check of the content can refuse it.
    const std::string not_a_package = "Package: lumatrope-zirerir\nArchitecture: " + own_arch() + "\n";
    std::string offered;  // the installer path that the update file names
    // The handler names the server it belongs to, which works because it runs only once a request
    // arrives, after construction.
    FakeHttpServer server([&](const FakeRequest& r) {
        const std::map<std::string, const std::string*> files = {
            {"/updates/zirerir/Lumatrope_Zirerir_Update.exe", &exe},
            {"/updates/zirerir/lumatrope-zirerir.deb", &own},
            {"/updates/zirerir/lumatrope-zirerir_arm.deb", &foreign},
            {"/updates/zirerir/text.deb", &not_a_package},
        };
        if (r.target == "/updates/zirerir/version.txt") {
            // The URL and the digest describe the same bytes, so a refusal in this test cannot
            // come from the checksum.
            const std::string& bytes = *files.at(offered);
            return reply(200, "36.0.0\n" + server.url(offered) + "\n" + hex_encode(sha256(bytes)) + "\n");
        }
        auto f = files.find(r.target);
        return f == files.end() ? reply(404) : reply(200, *f->second);
    });
    struct Case {
        const char* path;
        bool installs;
    } cases[] = {
        {"/updates/zirerir/Lumatrope_Zirerir_Update.exe", false},
        {"/updates/zirerir/lumatrope-zirerir_arm.deb", false},
        {"/updates/zirerir/text.deb", false},
        {"/updates/zirerir/lumatrope-zirerir.deb", true},
    };
    for (const auto& c : cases) {
        offered = c.path;
        const UpdateInfo info = check_update({server.url("/updates/zirerir/version.txt"), server.url("/none.exe"), 5000ms});
        ASSERT_TRUE(info.available) << c.path;
        Installer inst;
        HeadlessApp app;
        Status s = run_update(info.url, info.sha256, app, inst.seams());
        const std::string name = std::filesystem::path(c.path).filename().string();
        EXPECT_FALSE(read_file(inst.folder() / name).empty()) << c.path << ": the verified file is saved";
        if (c.installs) {
            ASSERT_TRUE(s.ok()) << s.error();
            EXPECT_EQ(inst.launched, (std::vector<std::vector<std::string>>{{"xdg-open", (inst.folder() / name).string()}}));
            EXPECT_EQ(app.exit_code(), 0);
        } else {
            ASSERT_FALSE(s.ok()) << c.path;
            EXPECT_EQ(s.error(), "the update " + name + " cannot be installed on this system; it was saved to " +
                                     inst.folder().string());
            EXPECT_TRUE(inst.launched.empty()) << c.path;
            EXPECT_FALSE(app.exit_code()) << c.path;
        }
    }
}

TEST(RunUpdate, FailuresLeaveTheApplicationRunning) {
    const std::string body = make_deb(own_arch());
    const std::string digest = hex_encode(sha256(body));
    FakeHttpServer server([&](const FakeRequest& r) {
        if (r.target == "/missing.exe") return reply(404);
        return reply(200, body);
    });
    // A digest must match in full: the first 10 characters of the right one are refused like 64
    // zeros, and the message repeats the expected text as given.
    struct Case {
        const char* name;
        std::string url, sha;
        std::string message;  // whole, or a part when part is set
        bool part = false;
    } cases[] = {
        {"wrong digest", server.url("/zirerir.deb"), std::string(64, '0'),
         "checksum mismatch: expected " + std::string(64, '0') + ", got " + digest},
        {"digest of the wrong length", server.url("/zirerir.deb"), digest.substr(0, 10),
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
        // Not even the folder exists, so it is created only after the download has passed its
        // checksum.
        EXPECT_FALSE(std::filesystem::exists(inst.folder())) << c.name << ": nothing saved";
        EXPECT_TRUE(inst.launched.empty());
        EXPECT_FALSE(app.exit_code());
    }

    // The folder cannot be made: a regular file stands where a parent folder should be.
    Installer blocked;
    std::ofstream(blocked.dir.path() / "cache") << "a file";
    HeadlessApp app;
    Status s = run_update(server.url("/zirerir.deb"), digest, app, blocked.seams());
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("(os error"), std::string::npos) << s.error();
    EXPECT_FALSE(app.exit_code());

    // The opener fails: the saved file stays, the application keeps running.
    Installer no_opener;
    no_opener.launch_result = fail("No such file or directory (os error 2)");
    s = run_update(server.url("/zirerir.deb"), digest, app, no_opener.seams());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "No such file or directory (os error 2)");
    // Saving comes before opening, so a failed launch does not undo it and the user can still open
    // the package by hand.
    EXPECT_EQ(read_file(no_opener.folder() / "zirerir.deb"), body);
    EXPECT_FALSE(app.exit_code());
}

TEST(RunUpdate, InstallerMustStayBelow128MiB) {
    // This is 134217728 bytes, the first size refused; the largest accepted is 134217727, the
    // number in the message below.
    constexpr std::size_t limit = 128u * 1024 * 1024;
    FakeHttpServer server([&](const FakeRequest& r) {
        FakeReply rep;
        rep.fill = r.target == "/fits.exe" ? limit - 1 : limit;
        // A chunked reply announces no length, so its size can be found only by counting while it
        // arrives; the other form states its size in a header.
        rep.framing = r.target == "/chunked.exe" ? FakeReply::Framing::Chunked : FakeReply::Framing::Length;
        return rep;
    });
    // Matches the body of fits.exe alone. The other two are one byte longer and fail for their
    // size, not their checksum.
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
    // Accepted and saved; only then found to be no package of this system.
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "the update fits.exe cannot be installed on this system; it was saved to " + inst.folder().string());
    EXPECT_EQ(std::filesystem::file_size(inst.folder() / "fits.exe"), limit - 1);
}

}  // namespace
}  // namespace zr::update
