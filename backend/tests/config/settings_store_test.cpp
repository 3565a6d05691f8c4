/*
 * Runs saving and loading against real files, giving each scenario a temporary directory of its
 * own. The save path goes from a JSON value through a depth check and password protection to a
 * temporary file that is renamed over settings.json, so a failure at each step tested here has to
 * leave the earlier file as it was. The load path answers an empty object for text it cannot
 * accept, and an empty password for a protected one it cannot open. A protected password reads
 * back only with the same machine secret and the same salt file, which is why several tests save
 * first and then tamper with what is on disk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings_store.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::read_file;
using test::write_file;

using nlohmann::json;

// The lambda holds its own copy of the id, so the returned callable stays valid after the argument
// is gone and answers the same secret on each call.
MachineSecret secret_of(std::string id) {
    return [id] { return Result<std::string>(id); };
}

// Must match the name the save gives its temporary file: one test checks that the file is gone,
// another blocks the save by putting a directory there.
std::string pid_tmp() { return "settings.json." + std::to_string(::getpid()) + ".tmp"; }

TEST(SettingsStore, SavesPrettySortedTextAndReadsItBack) {
    test::TempDir tmp;
    auto dir = tmp / "a" / "b";
    // The keys are out of order on purpose. nlohmann::json keeps object keys sorted by bytes, so
    // "é" (0xC3 0xA9) lands after "z" in the saved text.
    json value = json::parse(R"({"b":1,"a":{},"list":[],"text":"gr\u00fc\u00df","\u00e9":[1,{"y":null}],"z":true})");
    ASSERT_TRUE(save_settings(dir, value, secret_of("m1")).ok());
    EXPECT_EQ(read_file(dir / "settings.json"),
              "{\n  \"a\": {},\n  \"b\": 1,\n  \"list\": [],\n  \"text\": \"gr\xc3\xbc\xc3\x9f\",\n  \"z\": true,\n"
              "  \"\xc3\xa9\": [\n    1,\n    {\n      \"y\": null\n    }\n  ]\n}");
    EXPECT_EQ(load_settings(dir, secret_of("m1")), value);
    EXPECT_FALSE(std::filesystem::exists(dir / pid_tmp()));

    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file-type bits that stat reports along with the permissions. Neither
    // directory level existed before, so this mode comes from the save itself.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "settings.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsStore, LoadFallsBackToAnEmptyObject) {
    // Both texts are balanced, valid JSON and differ by a single level, so the depth limit alone
    // explains why 128 loads and 129 does not.
    std::string deep_ok(128, '['), deep_bad(129, '[');
    deep_ok += std::string(128, ']');
    deep_bad += std::string(129, ']');
    struct Case {
        const char* name;
        std::string text;
        json expected;
    } cases[] = {
        {"array", "[1,2]", json::array({1, 2})},
        {"string", "\"x\"", json("x")},
        {"trailing white space", "{\"a\":1} \t\r\n", json{{"a", 1}}},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", json::object()},
        {"invalid JSON", "{\"a\":", json::object()},
        {"trailing text", "{\"a\":1} x", json::object()},
        {"two values", "{} {}", json::object()},
        {"invalid UTF-8", "{\"a\":\"\xff\"}", json::object()},
        {"empty", "", json::object()},
        {"nested 128 deep", deep_ok, json::parse(deep_ok)},
        {"nested 129 deep", deep_bad, json::object()},
        {"comment", "{} // c", json::object()},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        write_file(tmp / "settings.json", c.text);
        EXPECT_EQ(load_settings(tmp.path(), secret_of("m")), c.expected) << c.name;
    }
    // Loading from a directory that does not exist must neither fail nor create it.
    test::TempDir tmp;
    EXPECT_EQ(load_settings(tmp / "missing", secret_of("m")), json::object());
    EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
}

// The shell paints its splash from these before the page runs; no password is read for them.
TEST(SettingsStore, StoredThemeAndModeAsText) {
    // A value that is not a string, a root that is not an object and broken JSON all read as empty
    // text. The unreadable password in the first row must not cost the theme beside it.
    struct Case {
        const char* text;
        std::string theme, mode;
    } cases[] = {
        {R"({"theme":"alaro","mode":"light","players":[{"dwsPassword":"dpapi:broken"}]})", "alaro", "light"},
        {R"({"theme":"deia"})", "deia", ""},
        {R"({"theme":7,"mode":null})", "", ""},
        {R"(["theme","mode"])", "", ""},
        {R"({"theme":"x")", "", ""},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        write_file(tmp / "settings.json", c.text);
        const StoredTheme got = load_stored_theme(tmp.path());
        EXPECT_EQ(got.theme, c.theme) << c.text;
        EXPECT_EQ(got.mode, c.mode) << c.text;
    }
    test::TempDir tmp;
    EXPECT_EQ(load_stored_theme(tmp / "missing").theme, "");
}

TEST(SettingsStore, ValuesTooDeepToReadBackAreNotSaved) {
    test::TempDir tmp;
    write_file(tmp / "settings.json", "{\"old\":1}");
    const std::size_t depth = 60000;
    // The depth is checked before anything is replaced: the refused save leaves the old text in
    // place.
    auto s = save_settings(tmp.path(), json::parse(std::string(depth, '[') + std::string(depth, ']')), secret_of("m"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "settings nest deeper than 128 levels");
    EXPECT_EQ(read_file(tmp / "settings.json"), "{\"old\":1}");
    // The save accepts exactly what the loader accepts. At 128 levels the value is written and
    // reads back equal.
    const json deepest = json::parse(std::string(128, '[') + std::string(128, ']'));
    ASSERT_TRUE(save_settings(tmp.path(), deepest, secret_of("m")).ok());
    EXPECT_EQ(load_settings(tmp.path(), secret_of("m")), deepest);
}

TEST(SettingsStore, PlayerPasswordsAreProtectedOnDisk) {
    test::TempDir tmp;
    // The entries cover a normal password, an empty one, one that already carries the prefix, a
    // number and an entry that is no object. The last two keys hold the same name outside the
    // players list, where it gets no protection.
    json value = {
        {"players",
         {{{"id", "player-1"}, {"dwsPassword", "s3cret"}},
          {{"id", "player-2"}, {"dwsPassword", ""}},
          {{"id", "player-3"}, {"dwsPassword", "dpapi:looks-protected"}},
          {{"id", "player-4"}, {"dwsPassword", 7}},
          "not a player"}},
        {"dwsPassword", "top level is not a place"},
        {"other", {{"dwsPassword", "nor is this"}}},
    };
    const json original = value;
    ASSERT_TRUE(save_settings(tmp.path(), value, secret_of("machine-a")).ok());
    // Protection must work on a copy, since the caller goes on using its value with the plain
    // passwords.
    EXPECT_EQ(value, original);

    json on_disk = json::parse(read_file(tmp / "settings.json"));
    const auto& players = on_disk["players"];
    // Entry 2 is plain text that happens to start with the prefix. It has to be protected like any
    // other, or loading would take it for damaged protected text and answer an empty password.
    for (int i : {0, 2}) {
        std::string stored = players[i]["dwsPassword"];
        EXPECT_TRUE(stored.starts_with("dpapi:")) << stored;
        EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    }
    EXPECT_NE(players[0]["dwsPassword"], players[2]["dwsPassword"]);
    // Empty strings and values that are not strings are written unchanged.
    EXPECT_EQ(players[1]["dwsPassword"], "");
    EXPECT_EQ(players[3]["dwsPassword"], 7);
    EXPECT_EQ(on_disk["dwsPassword"], original["dwsPassword"]);
    EXPECT_EQ(on_disk["other"], original["other"]);

    EXPECT_EQ(load_settings(tmp.path(), secret_of("machine-a")), original);

    // Another machine cannot read them back: the passwords come back empty.
    json elsewhere = load_settings(tmp.path(), secret_of("machine-b"));
    EXPECT_EQ(elsewhere["players"][0]["dwsPassword"], "");
    EXPECT_EQ(elsewhere["players"][2]["dwsPassword"], "");
    // Only the passwords are lost under a different secret; the rest of the player entry survives.
    EXPECT_EQ(elsewhere["players"][0]["id"], "player-1");
}

TEST(SettingsStore, StoredPasswordFormsReadAsExpected) {
    test::TempDir tmp;
    // The innermost pair becomes an object and the braces around it an array, so this is a players
    // list with one entry. The save also creates the salt file that the cases below depend on.
    ASSERT_TRUE(save_settings(tmp.path(), json{{"players", {{{"dwsPassword", "pw"}}}}}, secret_of("m")).ok());
    std::string good = json::parse(read_file(tmp / "settings.json"))["players"][0]["dwsPassword"];
    std::string flipped = good;
    // Base64 padding takes at most the last two characters, so the third from the end is a data
    // character. Choosing between 'A' and 'B' guarantees that the text really changes.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        std::string stored;
        std::string answered;
    } cases[] = {
        {good, "pw"},
        {"plain-from-older-file", "plain-from-older-file"},
        {"", ""},
        {"dpapi:", ""},
        {"dpapi:not base64!", ""},
        {"dpapi:AAAA", ""},
        {flipped, ""},
    };
    for (const auto& c : cases) {
        // Written directly instead of through the save, which would protect the text again. The
        // salt file stays as it is, so the stored form is the only thing that varies.
        write_file(tmp / "settings.json", json{{"players", {{{"dwsPassword", c.stored}}}}}.dump());
        EXPECT_EQ(load_settings(tmp.path(), secret_of("m"))["players"][0]["dwsPassword"], c.answered) << c.stored;
    }
    // Without the salt file nothing reads back.
    write_file(tmp / "settings.json", json{{"players", {{{"dwsPassword", good}}}}}.dump());
    // The same stored text answered "pw" in the first case, so the missing salt alone makes the
    // difference here.
    std::filesystem::remove(tmp / std::string(kSaltFileName));
    EXPECT_EQ(load_settings(tmp.path(), secret_of("m"))["players"][0]["dwsPassword"], "");
}

// Whatever was protected under a salt of the wrong size is lost anyway: a fresh salt takes
// its place and the save goes on. A salt that cannot be read at all stops the save.
TEST(SettingsStore, ADamagedSaltIsReplacedAnUnreadableOneNamed) {
    const json value = {{"players", {{{"dwsPassword", "pw"}}}}};
    // Empty, too short and one byte too long: only exactly 32 bytes count as a salt, and a longer
    // file is not cut down to fit.
    for (std::size_t size : {0u, 5u, 33u}) {
        test::TempDir tmp;
        const auto salt = tmp / std::string(kSaltFileName);
        write_file(salt, std::string(size, 's'));
        auto s = save_settings(tmp.path(), value, secret_of("m"));
        ASSERT_TRUE(s.ok()) << size << ": " << s.error();
        EXPECT_EQ(std::filesystem::file_size(salt), 32u) << size;
        EXPECT_EQ(load_settings(tmp.path(), secret_of("m")), value) << size;
        struct stat st {};
        ASSERT_EQ(::stat(salt.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before comparing. The exact list
        // also proves that no temporary file is left behind.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{std::string(kSaltFileName), "settings.json"})) << size;
    }

    test::TempDir tmp;
    const auto salt = tmp / std::string(kSaltFileName);
    // A directory in the salt's place makes the read fail whatever user runs the test, which
    // permission bits would not do for root. Its child keeps it from being removed as an empty
    // directory.
    std::filesystem::create_directories(salt / "x");
    write_file(tmp / "settings.json", "{\"old\":1}");
    auto s = save_settings(tmp.path(), value, secret_of("m"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "read " + salt.string() + ": Is a directory (os error 21)");
    EXPECT_EQ(read_file(tmp / "settings.json"), "{\"old\":1}");
    EXPECT_TRUE(std::filesystem::is_directory(salt / "x"));
}

TEST(SettingsStore, FailuresNameTheStepAndKeepThePreviousFile) {
    const std::string kNotDir = "Not a directory (os error 20)";
    const std::string kIsDir = "Is a directory (os error 21)";
    {
        test::TempDir tmp;
        write_file(tmp / "file", "x");
        // A path below a regular file gives errno 20, while the file itself as the settings
        // directory gives errno 17. Both are reported as the "create" step.
        auto under_file = tmp / "file" / "sub";
        auto s = save_settings(under_file, json::object(), secret_of("m"));
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "create " + under_file.string() + ": " + kNotDir);
        auto on_file = save_settings(tmp / "file", json::object(), secret_of("m"));
        ASSERT_FALSE(on_file.ok());
        EXPECT_EQ(on_file.error(), "create " + (tmp / "file").string() + ": File exists (os error 17)");
    }
    {
        test::TempDir tmp;
        write_file(tmp / "settings.json", "{\"old\":1}");
        // Occupies the temporary name, so the write fails before settings.json is touched.
        std::filesystem::create_directories(tmp / pid_tmp() / "x");
        auto s = save_settings(tmp.path(), json{{"new", 1}}, secret_of("m"));
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "write " + (tmp / pid_tmp()).string() + ": " + kIsDir);
        EXPECT_EQ(read_file(tmp / "settings.json"), "{\"old\":1}");
    }
    {
        test::TempDir tmp;
        // Here the write succeeds and the rename fails, because a file cannot be renamed over a
        // directory.
        std::filesystem::create_directories(tmp / "settings.json" / "x");
        auto s = save_settings(tmp.path(), json{{"new", 1}}, secret_of("m"));
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "rename to " + (tmp / "settings.json").string() + ": " + kIsDir);
        EXPECT_TRUE(std::filesystem::is_directory(tmp / "settings.json" / "x"));
    }
    {
        test::TempDir tmp;
        write_file(tmp / "settings.json", "{\"old\":1}");
        // The secret's own error must come back word for word, without a step or path in front.
        MachineSecret unreadable = [] { return Result<std::string>(Error{"No such file or directory (os error 2)"}); };
        auto s = save_settings(tmp.path(), json{{"players", {{{"dwsPassword", "pw"}}}}}, unreadable);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "No such file or directory (os error 2)");
        EXPECT_EQ(read_file(tmp / "settings.json"), "{\"old\":1}");
        EXPECT_FALSE(std::filesystem::exists(tmp / pid_tmp()));
        // Without a password to protect the machine secret is not needed.
        EXPECT_TRUE(save_settings(tmp.path(), json{{"players", {{{"dwsPassword", ""}}}}}, unreadable).ok());
    }
}

}  // namespace
}  // namespace zr
