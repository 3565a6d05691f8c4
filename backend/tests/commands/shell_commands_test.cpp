/*
 * Calls the shell commands by name and compares the whole answer text, the calls made on the
 * window and the files left on disk. Tests work through a Fixture, whose Runtime points at a
 * temporary settings folder and whose program starter records the argument list instead of running
 * anything. Window calls land in FakeApp, which logs their order and fails on demand.
 * Fixture::call turns success, rejection and an unknown name into one string form. State carries
 * over between calls on one fixture, and the settings, draft and list tests depend on that order.
 */
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "config/draft_file.hpp"
#include "lib/commands/command.hpp"
#include "lib/startup/main_window_flag.hpp"
#include "support/command_call.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

// A window that records what was asked of it and fails where told to.
class FakeApp : public AppHandle {
public:
    bool window = true;
    // Empty means the step succeeds; any other text becomes the error that the step returns.
    std::string show_fails, focus_fails;
    std::vector<std::string> calls;
    bool has_window(const std::string& label) override {
        // Logged before the result is decided, so a step that fails still appears in the list.
        calls.push_back("has " + label);
        return window;
    }
    Status show_window(const std::string& label) override {
        calls.push_back("show " + label);
        if (!show_fails.empty()) return Error{show_fails};
        return {};
    }
    Status focus_window(const std::string& label) override {
        calls.push_back("focus " + label);
        if (!focus_fails.empty()) return Error{focus_fails};
        return {};
    }
    void emit(const std::string&, const OrderedJson&) override {}
    // There is no FileDialogs here to return a reference to, so a command that asks for one ends
    // the test process.
    FileDialogs& dialogs() override { std::abort(); }
    void request_exit(int) override {}
    void answer_close(CloseAnswer a) override { closes.push_back(a); }
    std::vector<CloseAnswer> closes;
};

struct Fixture {
    // Declared first and so destroyed last: the folder outlives the members that hold its path.
    test::TempDir tmp;
    FakeApp app;
    Runtime rt;
    std::vector<std::vector<std::string>> started;
    // A default Status is success. A test that needs a failed start assigns an Error before its
    // call.
    Status start_result;

    Fixture() {
        rt.settings_dir = tmp / "settings";
        // The lambda holds the fixture's address, so a Fixture must stay where it was built. It
        // reads start_result at call time, which lets a test change the outcome after
        // construction.
        rt.start_program = [this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return start_result;
        };
    }

    // Calls a command and waits for its one answer; the string is "resolve <json>" or
    // "reject <message>".
    std::string call(const std::string& name, Json args = Json::object()) {
        auto a = test::dispatch_and_wait(name, std::move(args), app, rt);
        // An empty result means no command took the name. It gets its own text so that it can't be
        // confused with a command that ran and rejected.
        if (!a) return "not handled";
        return a->ok() ? "resolve " + a->value().dump() : "reject " + a->error();
    }
};

TEST(ShellCommands, OpenUrlAcceptsOnlyHttpAndHttps) {
    const std::string kOnly = "reject only http(s) URLs are allowed";
    struct Case {
        Json args;
        std::string answer;
    } cases[] = {
        {Json{{"url", "http://"}}, "resolve null"},
        {Json{{"url", "https://example.com/a b?c=\"d\""}}, "resolve null"},
        {Json{{"url", "http://x"}, {"app", "ignored"}, {"extra", 1}}, "resolve null"},
        {Json{{"url", "HTTP://x"}}, kOnly},
        {Json{{"url", "Https://x"}}, kOnly},
        {Json{{"url", " http://x"}}, kOnly},
        {Json{{"url", "https:/"}}, kOnly},
        {Json{{"url", "https:"}}, kOnly},
        {Json{{"url", "file:///etc/passwd"}}, kOnly},
        {Json{{"url", "javascript:alert(1)"}}, kOnly},
        {Json{{"url", "--help"}}, kOnly},
        {Json{{"url", ""}}, kOnly},
        {Json::object(), "reject invalid args `url` for command `open_url`: command open_url missing required key url"},
        {Json::array({"http://x"}),
         "reject invalid args `url` for command `open_url`: command open_url missing required key url"},
        {Json{{"url", 5}}, "reject invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
        {Json{{"url", nullptr}}, "reject invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        {Json{{"URL", "http://x"}}, "reject invalid args `url` for command `open_url`: command open_url missing required key url"},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps `started` down to what this one call did.
        Fixture f;
        EXPECT_EQ(f.call("open_url", c.args), c.answer) << c.args.dump();
        if (c.answer == "resolve null") {
            // Has to be an ASSERT, since the next line indexes the first entry. The URL is one
            // element of the argument list, so the spaces and quotes in the second case must
            // arrive unsplit and unescaped.
            ASSERT_EQ(f.started.size(), 1u);
            EXPECT_EQ(f.started[0], (std::vector<std::string>{"xdg-open", c.args["url"].get<std::string>()}));
        } else {
            EXPECT_TRUE(f.started.empty()) << c.args.dump();
        }
    }
    // When the program can't be started, the caller gets the system's text as a rejection instead
    // of "resolve null".
    Fixture f;
    f.start_result = Error{"No such file or directory (os error 2)"};
    EXPECT_EQ(f.call("open_url", Json{{"url", "https://x"}}), "reject No such file or directory (os error 2)");
}

TEST(ShellCommands, ShowMainWindowShowsFocusesThenRecords) {
    // The flag belongs to the process, not to the fixture, and may already be set when this test
    // starts. The failing cases therefore compare with the earlier value and not with false.
    const bool before = main_window_shown();
    struct Case {
        bool window;
        std::string show_fails, focus_fails;
        std::string answer;
        std::vector<std::string> calls;
    } failing[] = {
        {false, "", "", "reject main window not found", {"has main"}},
        {true, "cannot show", "", "reject cannot show", {"has main", "show main"}},
        {true, "", "cannot focus", "reject cannot focus", {"has main", "show main", "focus main"}},
    };
    for (const auto& c : failing) {
        Fixture f;
        f.app.window = c.window;
        f.app.show_fails = c.show_fails;
        f.app.focus_fails = c.focus_fails;
        EXPECT_EQ(f.call("show_main_window"), c.answer);
        EXPECT_EQ(f.app.calls, c.calls);
        EXPECT_EQ(main_window_shown(), before) << c.answer;
    }
    // The successful run comes last because it sets the flag; run earlier, it would leave the
    // failing cases unable to notice a wrongly set flag.
    Fixture f;
    EXPECT_EQ(f.call("show_main_window", Json{{"app", 1}}), "resolve null");
    EXPECT_EQ(f.app.calls, (std::vector<std::string>{"has main", "show main", "focus main"}));
    EXPECT_TRUE(main_window_shown());
}

TEST(ShellCommands, AnswerCloseRequestPassesThePagesAnswerOn) {
    // The three words are matched with their case, so "Close" is rejected. A rejected call expects
    // an empty `closes`: the window side hears nothing of a bad answer.
    struct Case {
        Json args;
        std::string answer;
        std::vector<CloseAnswer> closes;
    } cases[] = {
        {Json{{"answer", "asking"}}, "resolve null", {CloseAnswer::Asking}},
        {Json{{"answer", "close"}}, "resolve null", {CloseAnswer::Close}},
        {Json{{"answer", "stay"}}, "resolve null", {CloseAnswer::Stay}},
        {Json{{"answer", "Close"}},
         "reject invalid args `answer` for command `answer_close_request`: expected `asking`, `close` or `stay`, got "
         "`Close`",
         {}},
        {Json::object(),
         "reject invalid args `answer` for command `answer_close_request`: command answer_close_request missing "
         "required key answer",
         {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.call("answer_close_request", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(f.app.closes, c.closes) << c.args.dump();
    }
}

TEST(ShellCommands, SettingsRoundTripThroughTheSurface) {
    Fixture f;
    // Before anything was saved the answer is an empty object, not null.
    EXPECT_EQ(f.call("load_settings"), "resolve {}");
    EXPECT_EQ(f.call("save_settings"),
              "reject invalid args `settings` for command `save_settings`: command save_settings missing required key "
              "settings");
    // Still no folder: neither the load nor the save with its missing argument may create one.
    EXPECT_FALSE(std::filesystem::exists(f.rt.settings_dir));
    Json settings = {{"theme", "dark"}, {"players", {{{"id", "player-1"}, {"dwsPassword", "pw"}}}}};
    EXPECT_EQ(f.call("save_settings", Json{{"settings", settings}}), "resolve null");
    std::ifstream in(f.rt.settings_dir / "settings.json");
    std::stringstream disk;
    disk << in.rdbuf();
    // The password must not stand in the file as plain text, yet the load below has to give it
    // back unchanged.
    EXPECT_EQ(disk.str().find("\"pw\""), std::string::npos);
    // Compared as dumped text, so the order of the keys counts as well as their values.
    EXPECT_EQ(f.call("load_settings"), "resolve " + OrderedJson(settings).dump());
    // An explicit null is a value and gets stored, unlike the missing key above; the next load
    // returns null and no longer {}.
    EXPECT_EQ(f.call("save_settings", Json{{"settings", nullptr}}), "resolve null");
    EXPECT_EQ(f.call("load_settings"), "resolve null");

    std::ofstream(f.tmp / "file") << "x";
    // With a regular file where the folder should be, creating the folder fails, and the message
    // must name that path.
    f.rt.settings_dir = f.tmp / "file";
    EXPECT_EQ(f.call("save_settings", Json{{"settings", Json::object()}}),
              "reject create " + (f.tmp / "file").string() + ": File exists (os error 17)");
}

TEST(ShellCommands, DraftIsKeptReplacedAndDiscarded) {
    Fixture f;
    // Having no draft is a normal state: loading gives null, and discarding nothing succeeds.
    EXPECT_EQ(f.call("load_draft"), "resolve null");
    EXPECT_EQ(f.call("discard_draft"), "resolve null");
    EXPECT_EQ(f.call("save_draft", Json{{"text", "{\"v\":1}"}}), "resolve null");
    EXPECT_EQ(f.call("save_draft", Json{{"text", "{\"v\":2}"}}), "resolve null");
    // The draft is kept as plain text and not parsed, so it comes back as a JSON string with its
    // quotes escaped.
    EXPECT_EQ(f.call("load_draft"), R"(resolve "{\"v\":2}")");
    // One entry after two saves shows that the second replaced the first and left no temporary
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.rt.settings_dir), {}), 1);
    EXPECT_EQ(f.call("discard_draft"), "resolve null");
    EXPECT_EQ(f.call("load_draft"), "resolve null");

    // One byte over the limit is enough for a rejection, and the load after it shows that nothing
    // was stored.
    EXPECT_EQ(f.call("save_draft", Json{{"text", std::string(kMaxDraftBytes + 1, 'x')}}),
              "reject the draft is larger than 16 MiB");
    EXPECT_EQ(f.call("load_draft"), "resolve null");
    // A folder in the draft's place makes the read fail, and later the final rename of a save.
    // Unlike a missing draft, this is reported and not answered with null.
    std::filesystem::create_directory(f.rt.settings_dir / "draft.json");
    EXPECT_EQ(f.call("load_draft"),
              "reject read " + (f.rt.settings_dir / "draft.json").string() + ": Is a directory (os error 21)");
    // rfind with position 0 can match only at the start, so this is a prefix test; the system's
    // reason after the path is left open.
    EXPECT_EQ(f.call("save_draft", Json{{"text", "{}"}}).rfind("reject rename to " + (f.rt.settings_dir / "draft.json").string(), 0), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.rt.settings_dir), {}), 1);  // no temporary file left

    std::ofstream(f.tmp / "file") << "x";
    f.rt.settings_dir = f.tmp / "file";
    EXPECT_EQ(f.call("save_draft", Json{{"text", "{}"}}),
              "reject create " + (f.tmp / "file").string() + ": File exists (os error 17)");
    // A settings path that is really a file can hold no draft, so load and discard answer as if
    // there were none; only the save above reports the problem.
    EXPECT_EQ(f.call("load_draft"), "resolve null");
    EXPECT_EQ(f.call("discard_draft"), "resolve null");
}

TEST(ShellCommands, ListsAndNumbersAnswerCompactJson) {
    Fixture f;
    EXPECT_EQ(f.call("app_version"), "resolve \"35.0907\"");
    // These first reads also create the settings folder with its files, which the ofstream lines
    // below need in order to open theirs.
    EXPECT_EQ(f.call("load_resolutions"), R"(resolve [{"width":1920,"height":1080},{"width":3840,"height":2160}])");
    EXPECT_EQ(f.call("load_frequencies"), R"(resolve ["25p","30p","50p","60p"])");
    EXPECT_EQ(f.call("load_max_video_player"), "resolve 2");
    std::ofstream(f.rt.settings_dir / "lumatrope-zirerir.cfg") << "max_video_player=0\n";
    std::ofstream(f.rt.settings_dir / "resolutions.cfg") << "nope\n";
    std::ofstream(f.rt.settings_dir / "frequency.cfg") << "24p\n";
    // The edited files take effect on the next call without a restart. A 0 is raised to 1, a list
    // whose sole line is not a resolution becomes empty instead of falling back to the defaults,
    // and a frequency is taken as written.
    EXPECT_EQ(f.call("load_max_video_player"), "resolve 1");
    EXPECT_EQ(f.call("load_resolutions"), "resolve []");
    EXPECT_EQ(f.call("load_frequencies"), R"(resolve ["24p"])");
}

TEST(ShellCommands, MachineSerialIsATaskAnsweringOneText) {
    Fixture f;
    std::vector<std::thread> workers;
    std::mutex mu;
    // Both calling threads may get here at the same time, so the vector is guarded. The lambda
    // refers to locals of this test, which must outlive both calls.
    f.rt.spawn_task = [&](std::function<void()> task) {
        std::lock_guard lock(mu);
        workers.emplace_back(std::move(task));
    };
    std::string first, second;
    std::thread a([&] { first = f.call("machine_serial"); });
    std::thread b([&] { second = f.call("machine_serial"); });
    a.join();
    b.join();
    // Once both callers are joined nothing is added to the vector, so it can be walked without the
    // lock. A std::thread destroyed while still joinable would end the process.
    for (auto& w : workers) w.join();
    EXPECT_EQ(workers.size(), 2u);
    EXPECT_TRUE(std::regex_match(first, std::regex("resolve \"SIGN[0-9a-f]{24}\""))) << first;
    // Two overlapping calls must agree on one serial, and each has gone through its own task.
    EXPECT_EQ(first, second);
}

// Pins the thread of each listed command: machine_serial is the one entry run as a task, the
// others run on the loop.
TEST(ShellCommands, RegisteredWithTheirThreads) {
    struct Case {
        const char* name;
        CommandThread thread;
    } cases[] = {
        {"open_url", CommandThread::Loop},         {"app_version", CommandThread::Loop},
        {"load_settings", CommandThread::Loop},    {"save_settings", CommandThread::Loop},
        {"show_main_window", CommandThread::Loop}, {"load_resolutions", CommandThread::Loop},
        {"load_frequencies", CommandThread::Loop}, {"load_max_video_player", CommandThread::Loop},
        {"answer_close_request", CommandThread::Loop}, {"load_draft", CommandThread::Loop},
        {"save_draft", CommandThread::Loop},           {"discard_draft", CommandThread::Loop},
        {"machine_serial", CommandThread::Task},
    };
    for (const auto& c : cases) {
        const auto* entry = command_table().find(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->thread, c.thread) << c.name;
    }
    Fixture f;
    // Lookup is by the exact name: other case, surrounding spaces, a mere prefix, a longer name
    // and an empty one all find nothing.
    for (const char* name : {"App_version", "app_version ", " app_version", "app_", "machine_serials", ""}) {
        EXPECT_EQ(f.call(name), "not handled") << name;
    }
}

}  // namespace
}  // namespace zr
