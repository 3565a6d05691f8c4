/*
 * Drives the compile_design command in process and checks its result in the two forms a caller can
 * take: an Answer object and finished reply text. Both helpers build a new Runtime per call and
 * point it at a directory the test chose, so tests steer the command through the config file they
 * write there and the design they pass. The object form is pinned first and then serves as the
 * reference: the reply text has to equal the JSON writer's dump of the same script or error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "lib/commands/command.hpp"
#include "lib/commands/headless_app.hpp"
#include "support/command_call.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

// A Runtime that lives for one call cannot carry settings over to the next, so a test that calls
// twice on one directory sees what is on disk each time.
Answer call_compile(const std::filesystem::path& settings, Json args) {
    Runtime rt;
    rt.settings_dir = settings;
    HeadlessApp app;
    return test::call_command("compile_design", std::move(args), app, rt);
}

// The videos are identical down to the id, so designs from here differ only in how many they hold;
// with 0 the key is still there as an empty array. The one widget has no "kind", which the failure
// test adds itself.
Json design_with(int videos) {
    Json d = {{"id", "d"}, {"name", "n"}, {"background", {{"kind", "color"}}}};
    d["widgets"] = Json::array({{{"id", "w"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}, {"url", "u"}, {"autoReload", true}}});
    d["videos"] = Json::array();
    for (int i = 0; i < videos; ++i) {
        d["videos"].push_back({{"id", "v"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}, {"sourceUrl", "rtsp://127.0.0.1/"}});
    }
    return d;
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a command can read it. Opening truncates, so a second call replaces the earlier settings instead
// of adding to them.
void write_config(const std::filesystem::path& dir, const std::string& text) {
    std::ofstream(dir / "lumatrope-zirerir.cfg") << text;
}

// The callback writes to locals by reference, so the answer has to arrive before this returns,
// which the count of 1 also checks. EXPECT is used because gtest's ASSERT macros do not compile in
// a function that returns a value.
std::string reply_text_of(const std::filesystem::path& settings, Json args) {
    Runtime rt;
    rt.settings_dir = settings;
    CommandCall call;
    call.name = "compile_design";
    call.args = std::move(args);
    int answers = 0;
    std::string reply;
    call.respond_text = [&](std::string text) {
        ++answers;
        reply = std::move(text);
    };
    EXPECT_TRUE(dispatch_command(std::move(call), rt));
    EXPECT_EQ(answers, 1);
    return reply;
}

TEST(CompileDesignCommand, ReadsTheSettingsAfreshOnEveryCall) {
    test::TempDir dir;
    write_config(dir.path(), "max_video_player=1\nhtml_reload_minutes=1\n");
    auto over = call_compile(dir.path(), {{"design", design_with(2)}});
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "at most 1 video windows are supported, got 2");

    auto ok = call_compile(dir.path(), {{"design", design_with(1)}});
    ASSERT_TRUE(ok.ok()) << ok.error();
    ASSERT_TRUE(ok->is_string());
    const std::string script = ok->get<std::string>();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(script.rfind("Sub Main()\n", 0), 0u);
    // The setting is in minutes and the script's timer in milliseconds: 1 becomes 60000 here, and
    // 2 becomes 120000 below.
    EXPECT_NE(script.find("location.reload();},60000);"), std::string::npos);

    // Same directory, new limits: the two-video design refused above under a limit of 1 now passes
    // under 3.
    write_config(dir.path(), "max_video_player=3\nhtml_reload_minutes=2\n");
    auto later = call_compile(dir.path(), {{"design", design_with(2)}});
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_NE(later->get<std::string>().find("location.reload();},120000);"), std::string::npos);
}

// A script of megabytes reaches the page whole, once, as the JSON writer writes it.
TEST(CompileDesignCommand, ALargeScriptIsAnsweredWholeAndOnce) {
    test::TempDir dir;
    Json design = design_with(1);
    for (int i = 0; i < 800; ++i) {
        // Each URL holds a two-byte letter and one backslash, so the large reply needs both
        // multi-byte copying and escaping all along its length.
        design["widgets"].push_back({{"id", "w" + std::to_string(i)}, {"x", i}, {"y", 0}, {"width", 10},
                                     {"height", 10}, {"url", "https://example.test/Nordflügel/" + std::to_string(i) + "?a=\\b"}});
    }
    const Answer direct = call_compile(dir.path(), {{"design", design}});
    ASSERT_TRUE(direct.ok()) << direct.error();
    const std::string& script = direct->get_ref<const std::string&>();
    // Guards the premise: with a smaller script the comparison below would no longer cover a reply
    // of megabytes.
    ASSERT_GT(script.size(), 1000000u);

    // As the shell takes it: the reply text alone.
    const std::string reply = reply_text_of(dir.path(), {{"design", design}});
    const std::string expected = OrderedJson{{"ok", script}}.dump();
    // Compared as a bool so that a mismatch prints two sizes rather than two texts of over a
    // megabyte.
    EXPECT_TRUE(reply == expected) << reply.size() << " bytes, not " << expected.size();
}

// A file that cannot be opened gives an empty string, which Json::parse then rejects by throwing,
// so a missing fixture fails the test.
std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(ZIRERIR_FIXTURES) + "/brs/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reply is written while the script is made, escaped as it goes: whatever the design's
// texts hold, it must be the JSON writer's text of the very script the generator makes.
TEST(CompileDesignCommand, TheReplyTextIsTheWritersTextOfTheScript) {
    test::TempDir dir;
    std::vector<std::pair<std::string, Json>> designs;
    for (const char* name :
         {"landscape_color", "portrait_rot270_full", "uhd_html_layers", "portrait_rot90", "neither_image_layers"}) {
        designs.emplace_back(name, Json::parse(fixture_text(std::string(name) + ".json")));
    }
    // Bytes the writer escapes or must keep whole, in every kind of text that reaches the script.
    for (const std::string& odd : {std::string("a\\b\tc"), std::string("x\x01y\x1f\x7f"),
                                  std::string("Nordflügel/€/😀"), std::string("\\\\")}) {
        // Index 1 is portrait_rot270_full, so the order of the names above matters. Working on a
        // copy keeps the fixture unchanged for the next odd text and for its own comparison.
        Json d = designs[1].second;
        for (auto& w : d["widgets"]) w["url"] = "https://example.test/" + odd;
        d["background"]["htmlUrl"] = "https://bg.test/" + odd;
        d["overlay"]["htmlUrl"] = "https://ov.test/" + odd;
        for (auto& v : d["videos"]) v["sourceUrl"] = "rtsp://127.0.0.1/" + odd;
        d["frameRate"] = "60" + odd;
        designs.emplace_back("odd " + odd, std::move(d));
    }
    for (const auto& [name, design] : designs) {
        const Answer plain = call_compile(dir.path(), {{"design", design}});
        ASSERT_TRUE(plain.ok()) << name << ": " << plain.error();
        const std::string expected = OrderedJson{{"ok", *plain}}.dump();
        const std::string reply = reply_text_of(dir.path(), {{"design", design}});
        EXPECT_TRUE(reply == expected) << name << ":\n" << reply.substr(0, 400) << "\n" << expected.substr(0, 400);
    }
}

// A failure found while the reply is written is the same as the plain script's: a text that
// cannot be a literal, or one that is not UTF-8 (which the shell's parser would not let through)
// and is answered with the JSON writer's own message.
TEST(CompileDesignCommand, AFailureReadsTheSameWhicheverWayTheAnswerIsTaken) {
    test::TempDir dir;
    struct Case {
        const char* kind;
        std::string url;
        const char* message_part;
    } cases[] = {
        {"html", "https://example.test/\xff", "invalid UTF-8 byte"},
        {"rss", "https://example.test/\xff", "invalid UTF-8 byte"},
        {"html", "https://example.test/\"q\"", "cannot be embedded in a BrightScript string literal"},
        {"rss", "https://example.test/\"q\"", "cannot be embedded in a BrightScript string literal"},
    };
    for (const auto& c : cases) {
        // With no videos and one widget, the URL set below is the only text that differs from a
        // design that compiles.
        Json design = design_with(0);
        design["widgets"][0]["kind"] = c.kind;
        design["widgets"][0]["url"] = c.url;
        const Answer answer = call_compile(dir.path(), {{"design", design}});
        ASSERT_FALSE(answer.ok()) << c.kind << " " << c.url;
        // Only a part is matched here; the full message then becomes the expected reply text, so
        // both routes must agree on every byte of it.
        EXPECT_NE(answer.error().find(c.message_part), std::string::npos) << answer.error();
        const std::string reply = reply_text_of(dir.path(), {{"design", design}});
        EXPECT_EQ(reply, OrderedJson({{"err", answer.error()}}).dump()) << c.kind << " " << c.url;
    }
}

TEST(CompileDesignCommand, ABadDesignFailsBeforeTheSettingsAreRead) {
    test::TempDir dir;
    // Only a path: the test never creates this directory, so the last check shows that no failed
    // call created it either.
    const auto settings = dir.path() / "settings";
    struct Case {
        Json args;
        std::string message;
    } cases[] = {
        {Json::object(), "invalid args `design` for command `compile_design`: command compile_design missing required key design"},
        {{{"design", {{"name", "n"}, {"background", {{"kind", "color"}}}}}},
         "invalid args `design` for command `compile_design`: missing field `id`"},
        {{{"design", 5}}, "invalid args `design` for command `compile_design`: invalid type: integer `5`, expected struct Design"},
    };
    for (const auto& c : cases) {
        auto r = call_compile(settings, c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(settings));
}

}  // namespace
}  // namespace zr
