/*
 * Checks the registry that ties each command name to a handler and a thread. The shared table is
 * compared whole with a written-out list, so a command added, removed or moved to another thread
 * fails until the list follows. The subsystems' register functions are then run one by one to find
 * names claimed twice, and a last test pins what add does with a repeated name.
 */
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "lib/commands/command.hpp"

namespace zr {
namespace {

using Register = void (*)(CommandTable&);

// Each subsystem's own table, so that a name claimed by two of them shows up.
const std::pair<const char*, Register> kSubsystems[] = {
    {"shell", register_shell_commands},       {"project", register_project_commands},
    {"compiler", register_compiler_commands}, {"player", register_player_commands},
    {"online", register_online_commands},     {"feedback", register_feedback_commands},
};

TEST(CommandTable, EveryCommandOnceOnItsThread) {
    const std::map<std::string, CommandThread> expected = {
        {"open_url", CommandThread::Loop},
        {"run_update", CommandThread::Loop},
        {"app_version", CommandThread::Loop},
        {"check_update", CommandThread::Loop},
        {"load_settings", CommandThread::Loop},
        {"save_settings", CommandThread::Loop},
        {"compile_design", CommandThread::Loop},
        {"show_main_window", CommandThread::Loop},
        {"answer_close_request", CommandThread::Loop},
        {"load_draft", CommandThread::Loop},
        {"save_draft", CommandThread::Loop},
        {"discard_draft", CommandThread::Loop},
        {"load_resolutions", CommandThread::Loop},
        {"load_frequencies", CommandThread::Loop},
        {"load_max_video_player", CommandThread::Loop},
        {"machine_serial", CommandThread::Task},
        {"save_project", CommandThread::Task},
        {"save_project_to", CommandThread::Task},
        {"load_project", CommandThread::Task},
        {"load_project_from", CommandThread::Task},
        {"pick_background_image", CommandThread::Task},
        {"pick_overlay_image", CommandThread::Task},
        {"upload_to_player", CommandThread::Task},
        {"upload_states", CommandThread::Loop},
        {"await_upload", CommandThread::Task},
        {"test_connection", CommandThread::Task},
        {"probe_url", CommandThread::Task},
        {"preview_rss_feed", CommandThread::Task},
        {"check_frame_embeddable", CommandThread::Task},
        {"send_feedback", CommandThread::Task},
    };

    std::map<std::string, CommandThread> actual;
    // The result of find is used without a null check because the names come from the same table.
    for (const std::string& name : command_table().names()) actual.emplace(name, command_table().find(name)->thread);
    EXPECT_EQ(actual, expected);

    std::map<std::string, std::string> owner;
    for (const auto& [subsystem, register_commands] : kSubsystems) {
        CommandTable own;
        // Each subsystem gets an empty table because add throws on a repeated name; on a shared
        // one a clash would end the test before both owners could be named.
        register_commands(own);
        for (const std::string& name : own.names()) {
            // On a clash emplace leaves the stored entry alone, so it->second still names the
            // subsystem that came first.
            auto [it, fresh] = owner.emplace(name, subsystem);
            EXPECT_TRUE(fresh) << name << " registered by " << it->second << " and " << subsystem;
        }
    }
    // Catches a subsystem left out of kSubsystems: its names would be in the full table but not
    // here, and the count would fall short.
    EXPECT_EQ(owner.size(), expected.size());
}

TEST(CommandTable, ASecondRegistrationOfANameIsRefused) {
    CommandTable t;
    t.add("echo", CommandThread::Loop, [](const CommandArgs&) -> Answer { return OrderedJson("first"); });
    // The second entry differs in thread, so had it replaced the first, the lookup below would
    // give Task instead of Loop.
    EXPECT_THROW(t.add("echo", CommandThread::Task, [](const CommandArgs&) -> Answer { return OrderedJson("second"); }),
                 std::logic_error);
    ASSERT_NE(t.find("echo"), nullptr);
    EXPECT_EQ(t.find("echo")->thread, CommandThread::Loop);
    EXPECT_EQ(t.names(), std::vector<std::string>{"echo"});
}

}  // namespace
}  // namespace zr
