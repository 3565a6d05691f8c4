#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"
#include "lib/player/upload.hpp"

namespace zr {

namespace {

DwsOptions options_for(const CommandArgs& a) {
    DwsOptions o;
    o.now_ns = a.runtime().now_ns;
    return o;
}

}  // namespace

void register_player_commands(CommandTable& t) {
    t.add("upload_to_player", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto design = a.record<Design>("design", read_design_value);
        if (!design) return std::move(design).take_error();
        auto player = a.record<Player>("player", read_player_value);
        if (!player) return std::move(player).take_error();
        auto info = upload_to_player(a.app(), *design, *player, a.runtime().settings_dir, options_for(a));
        if (!info) return std::move(info).take_error();
        return to_json(*info);
    });
    t.add("test_connection", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto player = a.record<Player>("player", read_player_value);
        if (!player) return std::move(player).take_error();
        return test_connection(*player, options_for(a));
    });
}

}  // namespace zr
