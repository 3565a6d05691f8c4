/*
 * Runs commands from the program's table by name and compares what comes back: the dumped JSON of
 * a success or the text of a failure. Apart from the thread check, which only looks entries up,
 * each test starts a local fake server whose handler picks a reply by request target, then builds
 * its case table from that server's URLs. The cases go through call(), and the server's request
 * log shows what reached the network.
 */
#include <gtest/gtest.h>

#include "fakes/fake_http.hpp"
#include "lib/commands/command.hpp"
#include "lib/commands/headless_app.hpp"
#include "support/command_call.hpp"

namespace zr {
namespace {

using test::FakeHttpServer;
using test::FakeRequest;
using test::reply;

// Runs one command of the program's table inline and gives its answer.
Answer call(const std::string& name, Json args) {
    // The app and runtime live for one call, so a case cannot lean on state an earlier one left in
    // them.
    HeadlessApp app;
    Runtime rt;  // no task runner: task commands run inline
    return test::call_command(name, std::move(args), app, rt);
}

TEST(OnlineCommands, RunOnTheirThreads) {
    const auto& t = command_table();
    struct Case {
        const char* name;
        CommandThread thread;
    } cases[] = {
        {"probe_url", CommandThread::Task},         {"preview_rss_feed", CommandThread::Task},
        {"check_frame_embeddable", CommandThread::Task}, {"check_update", CommandThread::Loop},
        {"run_update", CommandThread::Loop},
    };
    for (const auto& c : cases) {
        const auto* e = t.find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->thread, c.thread) << c.name;
    }
}

TEST(OnlineCommands, AnswersAsJson) {
    FakeHttpServer server([](const FakeRequest& r) {
        // The description holds escaped bold tags around Lead, and the answer keeps only the word.
        // The relative logo and image addresses come back as written, and the empty second item is
        // kept with three empty strings.
        if (r.target == "/feed") {
            return reply(200,
                         "<rss><channel><title>News</title><image><url>logo.png</url></image>"
                         "<item><title>One \"quoted\"</title><description>&lt;b&gt;Lead&lt;/b&gt;</description>"
                         "<enclosure type=\"image/png\" url=\"p.png\"/></item><item/></channel></rss>");
        }
        if (r.target == "/framed") return reply(200, "", {{"X-Frame-Options", "DENY"}});
        if (r.target == "/empty") return reply(200);
        return reply(404);
    });
    struct Case {
        const char* name;
        Json args;
        std::string json;
    } cases[] = {
        {"preview_rss_feed", {{"feedUrl", server.url("/feed")}},
         R"({"sourceName":"News","sourceLogo":"logo.png","items":[{"title":"One \"quoted\"","lead":"Lead","image":"p.png"},)"
         R"({"title":"","lead":"","image":""}]})"},
        {"check_frame_embeddable", {{"url", server.url("/framed")}}, R"({"blocked":true,"reason":"X-Frame-Options: DENY"})"},
        {"check_frame_embeddable", {{"url", "javascript:alert(1)"}}, R"({"blocked":false,"reason":""})"},
        {"probe_url", {{"url", server.url("/empty")}}, "true"},
        {"probe_url", {{"url", server.url("/404")}}, "false"},
        {"probe_url", {{"url", "ftp://127.0.0.1/"}}, "false"},
    };
    // The answers are compared as dumped text, so key order and the lack of spaces count too. A
    // scheme that is not fetched, such as javascript or ftp, gives an ordinary negative answer
    // here, not a failure.
    for (const auto& c : cases) {
        Answer a = call(c.name, c.args);
        ASSERT_TRUE(a.ok()) << c.name << ": " << a.error();
        EXPECT_EQ(a.value().dump(), c.json) << c.name;
    }
}

// A browser sends a raw space percent-encoded; so does every command that fetches a page.
TEST(OnlineCommands, RawSpacesInUrlsArePercentEncoded) {
    FakeHttpServer server([](const FakeRequest& r) {
        // The handler knows only the encoded targets, so a space dropped or turned into a plus
        // would get the 404.
        if (r.target == "/r%20ss1") return reply(200, "<rss><channel><title>Spaced</title></channel></rss>");
        if (r.target == "/framed%20page?q=a%20b") return reply(200, "", {{"X-Frame-Options", "DENY"}});
        if (r.target == "/p?q=a%20b%20%20c") return reply(200, "text");
        return reply(404);
    });
    struct Case {
        const char* name;
        Json args;
        std::string json;
        std::string target;
    } cases[] = {
        {"preview_rss_feed", {{"feedUrl", server.url("/r ss1")}}, R"({"sourceName":"Spaced","sourceLogo":"","items":[]})",
         "/r%20ss1"},
        {"check_frame_embeddable", {{"url", server.url("/framed page?q=a b")}},
         R"({"blocked":true,"reason":"X-Frame-Options: DENY"})", "/framed%20page?q=a%20b"},
        {"probe_url", {{"url", server.url("/p?q=a b  c")}}, "true", "/p?q=a%20b%20%20c"},
    };
    for (const auto& c : cases) {
        Answer a = call(c.name, c.args);
        ASSERT_TRUE(a.ok()) << c.name << ": " << a.error();
        EXPECT_EQ(a.value().dump(), c.json) << c.name;
        // The log grows across the cases, so back() is the latest request; on an empty log it
        // would be undefined behaviour. Two adjacent spaces become two escapes, %20%20.
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().back().target, c.target) << c.name;
    }
}

TEST(OnlineCommands, FailuresAreMessages) {
    FakeHttpServer server([](const FakeRequest&) { return reply(404); });
    struct Case {
        const char* name;
        Json args;
        std::string message;
    } cases[] = {
        {"preview_rss_feed", Json::object(),
         "invalid args `feedUrl` for command `preview_rss_feed`: command preview_rss_feed missing required key feedUrl"},
        {"preview_rss_feed", {{"url", server.url("/")}},
         "invalid args `feedUrl` for command `preview_rss_feed`: command preview_rss_feed missing required key feedUrl"},
        {"check_frame_embeddable", {{"url", 5}},
         "invalid args `url` for command `check_frame_embeddable`: invalid type: integer `5`, expected a string"},
        {"probe_url", {{"url", nullptr}}, "invalid args `url` for command `probe_url`: invalid type: null, expected a string"},
        {"run_update", {{"url", nullptr}, {"sha256", 1}},
         "invalid args `url` for command `run_update`: invalid type: null, expected a string"},
        {"run_update", {{"url", "https://h.example/x.exe"}},
         "invalid args `sha256` for command `run_update`: command run_update missing required key sha256"},
        {"run_update", {{"url", "HTTPS://h.example/x.exe"}, {"sha256", "00"}, {"app", "ignored"}},
         "update URL must be http(s)://"},
        {"run_update", {{"url", server.url("/x.exe")}, {"sha256", ""}},
         "the update has no SHA-256 digest, so it is not installed"},
    };
    for (const auto& c : cases) {
        Answer a = call(c.name, c.args);
        ASSERT_FALSE(a.ok()) << c.name << " " << c.args.dump();
        EXPECT_EQ(a.error(), c.message);
    }
    // This call passes the argument checks and meets the 404, which the command turns into an
    // error. rfind with position 0 tests for the prefix only, leaving the rest of the message
    // open.
    Answer a = call("preview_rss_feed", {{"feedUrl", server.url("/feed")}});
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().rfind("request failed: ", 0), 0u) << a.error();
    // The log covers the whole test, so a single entry means that only the feed request above was
    // sent.
    EXPECT_TRUE(server.requests().size() == 1) << "the refused run_update calls fetched nothing";
}

}  // namespace
}  // namespace zr
