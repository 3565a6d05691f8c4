/*
 * Answers calls to open links, show the main window, report version and serial, and load or save
 * settings. register_shell_commands enters each handler in the table with the kind of thread it
 * runs on. A handler takes its arguments from CommandArgs, reaches the settings folder or the
 * program starter through a.runtime(), and answers JSON or an Error. Commands with nothing to
 * report answer JSON null.
 */
#include <string_view>

#include "config/config_file.hpp"
#include "config/list_files.hpp"
#include "config/settings_store.hpp"
#include "lib/core/build_identity.hpp"
#include "lib/commands/command.hpp"
#include "lib/startup/main_window_flag.hpp"
#include "machine_info/machine_serial.hpp"

namespace zr {

namespace {

Answer open_url(const CommandArgs& a) {
    auto url = a.text("url");
    if (!url) return std::move(url).take_error();
    if (!url->starts_with("http://") && !url->starts_with("https://")) return Error{"only http(s) URLs are allowed"};
    // The scheme check also keeps the URL from ever reading as an option of the opener.
    ZR_TRY(a.runtime().start_program({"xdg-open", *url}));
    return OrderedJson(nullptr);
}

Answer show_main_window(const CommandArgs& a) {
    AppHandle& app = a.app();
    if (!app.has_window("main")) return Error{"main window not found"};
    ZR_TRY(app.show_window("main"));
    ZR_TRY(app.focus_window("main"));
    // Reached only when both showing and focusing succeeded; a failure in either returns before
    // the mark is set.
    mark_main_window_shown();
    return OrderedJson(nullptr);
}

Answer save_settings_command(const CommandArgs& a) {
    auto settings = a.value("settings");
    if (!settings) return std::move(settings).take_error();
    // The first star unwraps the Result, the second the handle inside it, down to the JSON value.
    ZR_TRY(save_settings(a.runtime().settings_dir, **settings));
    return OrderedJson(nullptr);
}

Answer load_frequencies_command(const CommandArgs& a) {
    // Starts as an explicit array so that an empty list answers [] and not null.
    OrderedJson out = OrderedJson::array();
    for (auto& f : load_frequencies(a.runtime().settings_dir)) out.push_back(std::move(f));
    return out;
}

}  // namespace

void register_shell_commands(CommandTable& t) {
    t.add("open_url", CommandThread::Loop, open_url);
    t.add("app_version", CommandThread::Loop, [](const CommandArgs&) -> Answer { return OrderedJson(build::RELEASE_VERSION); });
    t.add("machine_serial", CommandThread::Task, [](const CommandArgs&) -> Answer { return OrderedJson(machine_serial()); });
    t.add("load_settings", CommandThread::Loop,
          [](const CommandArgs& a) -> Answer { return OrderedJson(load_settings(a.runtime().settings_dir)); });
    t.add("save_settings", CommandThread::Loop, save_settings_command);
    t.add("load_resolutions", CommandThread::Loop,
          [](const CommandArgs& a) -> Answer { return write_resolutions(load_resolutions(a.runtime().settings_dir)); });
    t.add("load_frequencies", CommandThread::Loop, load_frequencies_command);
    t.add("load_max_video_player", CommandThread::Loop,
          [](const CommandArgs& a) -> Answer { return OrderedJson(load_max_video_player(a.runtime().settings_dir)); });
    t.add("show_main_window", CommandThread::Loop, show_main_window);
}

}  // namespace zr
