#include "brs_codegen/autorun.hpp"
#include "config/config_file.hpp"
#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"

namespace zr {

void register_compiler_commands(CommandTable& t) {
    t.add_string("compile_design", CommandThread::Loop, [](const CommandArgs& a) -> Result<StringAnswer> {
        auto design = a.take_record<Design>("design", take_design_value);
        if (!design) return std::move(design).take_error();
        // Read afresh on every call, and only for a design that reads.
        const auto& dir = a.runtime().settings_dir;
        const std::uint32_t max_videos = load_max_video_player(dir);
        const std::uint32_t reload_minutes = load_html_reload_minutes(dir);
        if (a.takes_reply_text()) {
            brs::JsonScript reply;
            reply.written(string_reply_open());
            ZR_TRY(write_autorun_script(reply, *design, max_videos, reload_minutes));
            // A text that is not UTF-8 takes the plain road, whose answer is the writer's message.
            if (reply.utf8()) {
                reply.written(string_reply_close());
                return StringAnswer{std::move(reply.text()), true};
            }
        }
        auto script = generate_autorun_script(*design, max_videos, reload_minutes);
        if (!script) return std::move(script).take_error();
        return StringAnswer{std::move(*script), false};
    });
}

}  // namespace zr
