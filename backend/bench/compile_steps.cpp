// The compile_design command and the generator alone on the same 1,000-widget design, each step
// counted by callgrind between client requests (compile_instructions.sh runs it): instruction
// counts do not move with the machine's load as times do.
//   compile_steps generator|answer|returned
// answer: from the call handed over to its reply text; returned: until the command has returned.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>

#include "brs_codegen/autorun.hpp"
#include "codegen_design.hpp"
#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"
#include "support/temp_dir.hpp"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "generator" && mode != "answer" && mode != "returned") {
        std::fprintf(stderr, "usage: compile_steps generator|answer|returned\n");
        return 2;
    }
    const zr::Design d = zr::bench::large_design(1000, 2, true);
    const zr::Json args{{"design", zr::Json::parse(zr::to_json(d).dump())}};
    const zr::test::TempDir settings;
    zr::Runtime rt;
    rt.settings_dir = settings.path();
    constexpr int kWarmUp = 2;
    constexpr int kCounted = 10;
    std::size_t bytes = 0;
    for (int k = 0; k < kWarmUp + kCounted; ++k) {
        const bool counted = k >= kWarmUp;
        if (mode == "generator") {
            if (counted) CALLGRIND_TOGGLE_COLLECT;
            auto script = zr::generate_autorun_script(d, 2, 15);
            if (counted) CALLGRIND_TOGGLE_COLLECT;
            bytes = script.ok() ? script->size() : 0;
            continue;
        }
        zr::CommandCall call;
        call.name = "compile_design";
        call.args = args;
        call.depth_checked = true;  // as the shell hands them over
        std::string reply;
        const bool to_answer = mode == "answer";
        call.respond_text = [&](std::string text) {
            if (counted && to_answer) CALLGRIND_TOGGLE_COLLECT;
            reply = std::move(text);
        };
        if (counted) CALLGRIND_TOGGLE_COLLECT;
        zr::dispatch_command(std::move(call), rt);
        if (counted && !to_answer) CALLGRIND_TOGGLE_COLLECT;
        bytes = reply.rfind("{\"ok\":", 0) == 0 ? reply.size() : 0;
    }
    if (bytes == 0) {
        std::fprintf(stderr, "compile_steps: no script was made\n");
        return 1;
    }
    std::printf("%d runs counted, %zu bytes each\n", kCounted, bytes);
    return 0;
}
