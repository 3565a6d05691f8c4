#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "lib/commands/command.hpp"
#include "lib/commands/headless_app.hpp"
#include "support/env_var.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

struct Answered {
    int count = 0;
    std::optional<Answer> answer;
};

CommandCall make_call(std::string name, Json args, Answered& out) {
    CommandCall c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.respond = [&out](Answer a) {
        ++out.count;
        out.answer.emplace(std::move(a));
    };
    return c;
}

// A call answered as reply text, the way the shell takes it.
CommandCall make_text_call(std::string name, std::vector<std::string>& replies) {
    CommandCall c;
    c.name = std::move(name);
    c.args = Json::object();
    c.respond_text = [&replies](std::string text) { replies.push_back(std::move(text)); };
    return c;
}

CommandTable echo_table() {
    CommandTable t;
    t.add("echo", CommandThread::Loop, [](const CommandArgs& a) -> Answer {
        auto s = a.text("url");
        if (!s) return std::move(s).take_error();
        return OrderedJson(*s);
    });
    t.add("bad_utf8", CommandThread::Loop, [](const CommandArgs&) -> Answer { return OrderedJson(std::string("\xff")); });
    t.add("throws", CommandThread::Loop, [](const CommandArgs&) -> Answer { throw std::runtime_error("boom"); });
    return t;
}

TEST(Dispatch, NamesMatchWholeAndExactly) {
    Runtime rt;
    auto t = echo_table();
    for (const char* name : {"Echo", " echo", "echo ", "ech", "echoo"}) {
        Answered out;
        EXPECT_FALSE(dispatch_command(make_call(name, Json::object(), out), rt, t)) << name;
        EXPECT_EQ(out.count, 0);
    }
}

TEST(Dispatch, ArgumentFailuresAreFramed) {
    Runtime rt;
    auto t = echo_table();
    struct Case {
        Json args;
        std::string message;
    } cases[] = {
        {Json::object(), "invalid args `url` for command `echo`: command echo missing required key url"},
        {Json::array({"x"}), "invalid args `url` for command `echo`: command echo missing required key url"},
        {Json{{"url", nullptr}}, "invalid args `url` for command `echo`: invalid type: null, expected a string"},
        {Json{{"url", 5}}, "invalid args `url` for command `echo`: invalid type: integer `5`, expected a string"},
        {Json{{"url", -5}}, "invalid args `url` for command `echo`: invalid type: integer `-5`, expected a string"},
        {Json{{"url", 1920.0}}, "invalid args `url` for command `echo`: invalid type: floating point `1920.0`, expected a string"},
        {Json{{"url", true}}, "invalid args `url` for command `echo`: invalid type: boolean `true`, expected a string"},
        {Json{{"url", Json::array()}}, "invalid args `url` for command `echo`: invalid type: sequence, expected a string"},
        {Json{{"url", Json::object()}}, "invalid args `url` for command `echo`: invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        Answered out;
        ASSERT_TRUE(dispatch_command(make_call("echo", c.args, out), rt, t));
        ASSERT_EQ(out.count, 1);
        ASSERT_FALSE(out.answer->ok());
        EXPECT_EQ(out.answer->error(), c.message) << c.args.dump();
    }
}

TEST(Dispatch, BytesPayloadIsRefusedPerKey) {
    Runtime rt;
    auto t = echo_table();
    Answered out;
    CommandCall c = make_call("echo", Json::object(), out);
    c.args = Bytes{1, 2, 3};
    ASSERT_TRUE(dispatch_command(std::move(c), rt, t));
    EXPECT_EQ(out.answer->error(),
              "invalid args `url` for command `echo`: command echo expected a value for key url but the IPC call used a bytes payload");
}

TEST(Dispatch, AnswersExactlyOnceEvenWhenTheHandlerFails) {
    Runtime rt;
    auto t = echo_table();
    for (const char* name : {"bad_utf8", "throws"}) {
        Answered out;
        ASSERT_TRUE(dispatch_command(make_call(name, Json::object(), out), rt, t));
        EXPECT_EQ(out.count, 1);
        EXPECT_FALSE(out.answer->ok());
    }
    Answered ok;
    dispatch_command(make_call("echo", Json{{"url", "x"}, {"app", 1}, {"extra", 2}}, ok), rt, t);
    EXPECT_EQ(ok.answer->value(), OrderedJson("x"));
}

// What dispatch answers for a handler that returns value.
Answer answer_of(const OrderedJson& value) {
    CommandTable t;
    t.add("answer", CommandThread::Loop, [value](const CommandArgs&) -> Answer { return value; });
    Answered out;
    EXPECT_TRUE(dispatch_command(make_call("answer", Json::object(), out), Runtime{}, t));
    EXPECT_EQ(out.count, 1);
    return out.answer.value_or(Answer(Error{"no answer"}));
}

// The reply text that dispatch hands to a caller taking text (the shell) for a handler that
// returns value.
std::string reply_of(const OrderedJson& value) {
    CommandTable t;
    t.add("answer", CommandThread::Loop, [value](const CommandArgs&) -> Answer { return value; });
    CommandCall c;
    c.name = "answer";
    c.args = Json::object();
    int count = 0;
    std::string reply;
    c.respond_text = [&](std::string text) {
        ++count;
        reply = std::move(text);
    };
    EXPECT_TRUE(dispatch_command(std::move(c), Runtime{}, t));
    EXPECT_EQ(count, 1);
    return reply;
}

// What the JSON writer makes of {"ok": value}, or of {"err": its own message} when it refuses.
std::string writers_reply(const OrderedJson& value) {
    try {
        return OrderedJson{{"ok", value}}.dump();
    } catch (const std::exception& e) {
        return OrderedJson{{"err", e.what()}}.dump();
    }
}

// Wherever the bad bytes sit, the answer is the message the JSON writer gives for the whole
// value; a value that writes stays as it was.
TEST(Dispatch, AnswerWithInvalidUtf8AnywhereFailsWithTheWritersMessage) {
    std::vector<OrderedJson> cases = {
        OrderedJson{{"ok", "fine"}, {"list", {1, "\xc3\x28", 3}}},
        OrderedJson{{"outer", {{"ok", true}, {std::string("k\xe2\x82"), 1}}}},
        OrderedJson::array({OrderedJson::array({"a", "b\xed\xa0\x80" "c"})}),
        OrderedJson{{"script", std::string(100000, 'x') + "\xf5"}},
    };
    // The bad bytes before, inside and after the blocks that are checked at once.
    for (std::size_t at : {0, 1, 15, 16, 31, 32, 63, 64, 65, 127, 128, 200}) {
        for (const char* bad : {"\xff", "\xc3(", "\xe2\x82"}) {
            cases.push_back(std::string(at, 'x') + bad + std::string(at % 7, 'y'));
        }
    }
    // Long enough to be taken in parts, which begin every 512 KiB: the bad bytes in a later
    // part than valid ones, just before a part begins, and where one begins.
    constexpr std::size_t kPart = 512 * 1024;
    for (std::size_t at : {3 * kPart - 10, kPart - 2, 2 * kPart}) {
        std::string s(3 * kPart + 100, 'x');
        s.replace(at, 2, at == kPart - 2 ? "\xe2\x82" : at == 2 * kPart ? "\x80\x80" : "\xff\xff");
        cases.push_back(std::move(s));
    }
    for (const OrderedJson& value : cases) {
        std::string expected;
        try {
            (void)value.dump();
        } catch (const std::exception& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        const Answer a = answer_of(value);
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(a.error(), expected);
        EXPECT_EQ(reply_of(value), (OrderedJson{{"err", expected}}.dump()));
    }
    const OrderedJson good{{"name", "Foyer – Nordflügel"}, {"list", {"é", 1, nullptr}}, {"ключ", "✓"}};
    const Answer a = answer_of(good);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.value(), good);
    EXPECT_EQ(reply_of(good), (OrderedJson{{"ok", good}}.dump()));
}

// Equal texts; otherwise where they first differ, with a little of each from there (a reply
// can be megabytes).
::testing::AssertionResult same_text(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    const auto at = static_cast<std::size_t>(std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()),
                                                           want.begin()).first - got.begin());
    return ::testing::AssertionFailure() << "texts of " << got.size() << " and " << want.size()
                                         << " bytes differ at byte " << at << ": got \"" << got.substr(at, 40)
                                         << "\", want \"" << want.substr(at, 40) << "\"";
}

// The reply text is what the JSON writer gives for {"ok": value} or {"err": message}, byte for
// byte, whatever the answer holds; dispatch writes it for a caller taking text, where a value
// the writer refuses is answered with the writer's message.
TEST(Dispatch, ReplyTextIsTheJsonWritersText) {
    std::string every_control;
    for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
    std::vector<OrderedJson> values;
    // Each kind of special byte at every place of the blocks the writer reads at once, alone and
    // next to others; in a long string, where a UTF-8 sequence may run past a block; and in
    // the bytes after the last whole block.
    for (const std::string special : {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xe2\x9c\x93",
                                      "\xf0\x9f\x98\x80", "\xc3", "\xe2\x82", "\xf0\x9f\x98"}) {
        for (std::size_t k = 0; k < 70; ++k) {
            values.push_back(std::string(k, 'a') + special + std::string(9, ' ') + special + special + "~");
            values.push_back(std::string(k, 'a') + special + special + std::string(100, 'b') + special);
            values.push_back(std::string(200, 'a') + special + std::string(k, 'b'));
        }
    }
    values.insert(values.end(), {
        "",
        "plain text",
        every_control + "\"\\/\x7f end",
        "Nordflügel – ключ ✓ \xf0\x9f\x98\x80",
        "sub \"quoted\"\r\n" + std::string(70000, 'x') + "\n",
        // Escapes that make the text several times longer than the string.
        std::string(100000, '\x01'),
        std::string(100000, '"') + "\xc3\xa9",
        std::string("bad \xff here \xc3"),
        OrderedJson{{"list", {1, "a\nb", nullptr}}, {"bad", std::string("\xed\xa0\x80")}},
        42,
    });
    // Taken in parts, which begin every 512 KiB: shifted by one byte more each time, a part
    // begins before, inside and after each kind of special byte and UTF-8 sequence.
    const std::string pattern = "a\"\xc3\xa9\n\xe2\x9c\x93\\\x01\xf0\x9f\x98\x80";
    for (std::size_t shift = 0; shift < pattern.size(); ++shift) {
        std::string s(shift, 'x');
        while (s.size() < 3 * 512 * 1024 + 100) s += pattern;
        values.push_back(std::move(s));
    }
    for (const OrderedJson& v : values) {
        const std::string expected =
            OrderedJson{{"ok", v}}.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        const std::string shown = v.dump(-1, ' ', true, OrderedJson::error_handler_t::replace).substr(0, 120);
        EXPECT_TRUE(same_text(answer_text(Answer(v)), expected)) << shown;
        EXPECT_TRUE(same_text(reply_of(v), writers_reply(v))) << shown;
    }
    EXPECT_EQ(answer_text(Answer(Error{"Datei \"x\" fehlt\n"})), R"({"err":"Datei \"x\" fehlt\n"})");
}

TEST(Dispatch, TaskCommandsRunThroughTheSpawner) {
    std::vector<std::function<void()>> queued;
    Runtime rt;
    rt.spawn_task = [&](std::function<void()> f) { queued.push_back(std::move(f)); };
    CommandTable t;
    t.add("task", CommandThread::Task, [](const CommandArgs&) -> Answer { return OrderedJson(nullptr); });
    Answered out;
    ASSERT_TRUE(dispatch_command(make_call("task", Json::object(), out), rt, t));
    EXPECT_EQ(out.count, 0);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(out.count, 1);

    std::vector<std::string> replies;
    ASSERT_TRUE(dispatch_command(make_text_call("task", replies), rt, t));
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(queued.size(), 2u);
    queued[1]();
    EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":null})"});
}

TEST(Dispatch, ATaskThatCannotStartIsAnsweredOnce) {
    std::function<void()> kept;
    Runtime rt;
    // Queues the task, then fails as a pool whose new thread cannot be created would.
    rt.spawn_task = [&](std::function<void()> f) {
        kept = std::move(f);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    CommandTable t;
    t.add("task", CommandThread::Task, [](const CommandArgs&) -> Answer { return OrderedJson(nullptr); });
    Answered out;
    ASSERT_TRUE(dispatch_command(make_call("task", Json::object(), out), rt, t));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.answer->error(), "unable to start task: Resource temporarily unavailable");
    kept();
    EXPECT_EQ(out.count, 1);

    // The same for a caller that takes the reply text.
    std::vector<std::string> replies;
    ASSERT_TRUE(dispatch_command(make_text_call("task", replies), rt, t));
    kept();
    EXPECT_EQ(replies, std::vector<std::string>{R"({"err":"unable to start task: Resource temporarily unavailable"})"});
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Dispatch, ArgumentsNestedTooDeepAreAnsweredOnceUnread) {
    std::vector<std::function<void()>> queued;
    Runtime rt;
    rt.spawn_task = [&](std::function<void()> f) { queued.push_back(std::move(f)); };
    int ran = 0;
    CommandTable t;
    t.add("loop", CommandThread::Loop, [&](const CommandArgs&) -> Answer { return OrderedJson(++ran); });
    t.add("task", CommandThread::Task, [&](const CommandArgs&) -> Answer { return OrderedJson(++ran); });
    struct Case {
        std::size_t depth;  // of the value under "v"; the argument object adds one level
        bool refused;
    } cases[] = {{127, false}, {128, true}, {100000, true}};
    for (const char* name : {"loop", "task"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.depth));
            Answered out;
            ASSERT_TRUE(dispatch_command(make_call(name, Json{{"v", Json::parse(nested_arrays(c.depth))}}, out), rt, t));
            for (auto& task : queued) task();
            queued.clear();
            ASSERT_EQ(out.count, 1);
            if (c.refused) {
                EXPECT_EQ(out.answer->error(), "command arguments nest deeper than 128 levels");
            } else {
                EXPECT_TRUE(out.answer->ok());
            }
        }
    }
    EXPECT_EQ(ran, 2);
}

// The real table and task pool as the page reaches them; the values that the settings file and
// the answer would copy and write never get that far.
TEST(Dispatch, DeepSettingsThroughTheDriver) {
    test::TempDir dir;
    test::EnvVar program_data("ProgramData", (dir / "pd").string());
    const auto settings_file = dir / "pd" / "Tessellink" / "Lumatrope" / "Zirerir" / "settings.json";
    for (const char* name : {"save_settings", "send_feedback", "upload_to_player"}) {
        std::ostringstream out;
        EXPECT_EQ(run_headless_command(name, R"({"settings":)" + nested_arrays(100000) + "}", out), 1);
        EXPECT_EQ(out.str(), "reject \"command arguments nest deeper than 128 levels\"\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(settings_file));
    std::ostringstream out;
    EXPECT_EQ(run_headless_command("save_settings", R"({"settings":)" + nested_arrays(127) + "}", out), 0);
    EXPECT_EQ(out.str(), "resolve null\n");
    std::ostringstream loaded;
    EXPECT_EQ(run_headless_command("load_settings", "{}", loaded), 0);
    EXPECT_EQ(loaded.str(), "resolve " + nested_arrays(127) + "\n");
}

}  // namespace
}  // namespace zr
