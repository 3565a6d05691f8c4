// Time to compile one large design into autorun.brs: the generator alone, and the whole
// compile_design command as the page calls it (reading its argument, answering, and the
// answer's text as the shell writes it) against the generator on the same design: up to the
// answer, which is what the page waits for, and up to the command's return, which also frees
// the arguments.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "brs_codegen/autorun.hpp"
#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"
#include "codegen_design.hpp"
#include "ratio.hpp"
#include "support/temp_dir.hpp"

namespace {

using zr::bench::large_design;

void BM_GenerateAutorun(benchmark::State& state) {
    const auto widgets = static_cast<int>(state.range(0));
    const auto videos = static_cast<int>(state.range(1));
    const zr::Design d = large_design(widgets, videos, state.range(2) != 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto script = zr::generate_autorun_script(d, static_cast<std::uint64_t>(videos), 15);
        if (!script.ok()) {
            state.SkipWithError(script.error().c_str());
            return;
        }
        bytes = script->size();
        benchmark::DoNotOptimize(script->data());
    }
    state.counters["script_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_CompileDesignCommand(benchmark::State& state) {
    const zr::Design d = large_design(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    const zr::Json args{{"design", zr::Json::parse(zr::to_json(d).dump())}};
    const zr::test::TempDir settings;  // no operator files: the defaults, as the generator run uses
    zr::Runtime rt;
    rt.settings_dir = settings.path();
    // The reference is fair only when the command compiles the very script the generator run
    // makes: the design read back from its JSON and the default options.
    {
        zr::CommandCall call;
        call.name = "compile_design";
        call.args = args;
        std::optional<zr::Answer> answer;
        call.respond = [&answer](zr::Answer a) { answer.emplace(std::move(a)); };
        zr::dispatch_command(std::move(call), rt);
        auto script = zr::generate_autorun_script(d, static_cast<std::uint64_t>(state.range(1)), 15);
        if (!answer || !answer->ok() || !script.ok() || answer->value() != zr::OrderedJson(*script)) {
            state.SkipWithError("the command's script differs from the generator's");
            return;
        }
    }
    std::size_t bytes = 0;
    const bool to_answer = state.range(2) != 0;
    for (auto _ : state) {
        // The shell hands over the arguments it has just read, their nesting already bounded;
        // copying them is not the command's.
        state.PauseTiming();
        std::string reply;
        zr::CommandCall call;
        call.name = "compile_design";
        call.args = args;
        call.depth_checked = true;  // on the text it read them from
        state.ResumeTiming();
        // As the shell takes it: the reply text alone, moved on to the page at once.
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point answered;
        call.respond_text = [&reply, &answered](std::string text) {
            reply = std::move(text);
            answered = std::chrono::steady_clock::now();
        };
        zr::dispatch_command(std::move(call), rt);
        // What the page waits for ends with the answer; the arguments are freed after it.
        const auto end = to_answer ? answered : std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (reply.rfind("{\"ok\":", 0) != 0) {
            state.SkipWithError(reply.substr(0, 200).c_str());
            return;
        }
        bytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

}  // namespace

// widgets, video windows (also the limit), portrait
BENCHMARK(BM_GenerateAutorun)->Args({10, 2, 0})->Args({300, 2, 0})->Args({500, 2, 0})->Args({300, 2, 1})->Args({1000, 16, 1})->Args({1000, 2, 1})->Unit(benchmark::kMillisecond);
// widgets, video windows (the operator files' default limit, 2), timed to the answer (1) or
// until the command has returned (0)
BENCHMARK(BM_CompileDesignCommand)->Args({1000, 2, 1})->Args({1000, 2, 0})->UseManualTime()->Unit(benchmark::kMillisecond);

// The generator's goal is a time of its own, not a reference program.
int main(int argc, char** argv) {
    return zr::bench::run_with_ratios(argc, argv,
                                      {{"autorun_brs_500_widgets_2_videos", "BM_GenerateAutorun/500/2/0", "", 1e-3},
                                       {"compile_design_command_1000_widgets", "BM_CompileDesignCommand/1000/2/1",
                                        "BM_GenerateAutorun/1000/2/1"},
                                       {"compile_design_command_1000_widgets_until_returned",
                                        "BM_CompileDesignCommand/1000/2/0", "BM_GenerateAutorun/1000/2/1"}});
}
