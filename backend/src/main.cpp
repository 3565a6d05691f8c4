// The designer's entry point: context, single instance, watchdog, then the shell.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_dir.hpp"
#include "lib/commands/command.hpp"
#include "lib/commands/runtime.hpp"
#include "lib/startup/setup_app.hpp"
#include "lib/startup/task_pool.hpp"
#include "lib/startup/watchdog.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "shell/app_context.hpp"
#include "shell/shell.hpp"

namespace {

// _Exit runs no destructors and no exit handlers, so the shell, the task pool and the listener in
// main are not torn down and cannot hold up the end. Buffered output may be lost that way, hence
// the two flushes first.
[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    end_process(101);
}

std::chrono::milliseconds watchdog_delay() {
#ifdef ZIRERIR_TEST_HOOKS
    if (const char* s = std::getenv("ZIRERIR_TEST_WATCHDOG_SECONDS"); s != nullptr && *s != '\0') {
        // The setting is in seconds and may be a fraction: "0.5" gives 500 ms. Text that is no
        // number reads as 0.
        return std::chrono::milliseconds(static_cast<long long>(std::atof(s) * 1000));
    }
#endif
    return zr::kWatchdogDelay;
}

// The test build says when the watchdog found the window up, so a test can wait for that
// instead of for the watchdog's time.
std::function<void()> watchdog_stood_down() {
#ifdef ZIRERIR_TEST_HOOKS
    return [] {
        std::fprintf(stderr, "startup watchdog: the window was up in time\n");
        std::fflush(stderr);
    };
#else
    return {};
#endif
}

zr::ShellOptions shell_options(const std::string& title) {
    zr::ShellOptions o;
    o.product_title = title;
    o.gpu_compositing = zr::platform::hardware_gl(zr::platform::read_graphics_facts());
#ifdef ZIRERIR_TEST_HOOKS
    // The video previews are tested with and without the GPU path on any machine.
    if (const char* s = std::getenv("ZIRERIR_TEST_GPU_COMPOSITING"); s != nullptr && *s != '\0') {
        // "1" turns the GPU path on; other non-empty text turns it off, whatever the graphics
        // facts say.
        o.gpu_compositing = std::string(s) == "1";
    }
    if (const char* s = std::getenv("ZIRERIR_TEST_USER_SCRIPT"); s != nullptr && *s != '\0') {
        if (auto text = zr::platform::read_file(s)) o.test_user_script = *text;
    }
    if (const char* s = std::getenv("ZIRERIR_TEST_BRIDGE_LOG"); s != nullptr && *s != '\0') o.test_bridge_log = s;
#endif
    return o;
}

// Gives empty text when the folder cannot be told, for instance because it was deleted, so the
// start goes on without it.
std::string current_folder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

}  // namespace

int main(int argc, char** argv) {
    // The context is built on a thread of its own with an 8 MiB stack.
    std::optional<zr::AppContext> context;
    std::string context_failure;
    // The lambda fills main's locals by reference, so the call must not return before the thread
    // is done. Exceptions are caught inside it, because one leaving a thread's function would end
    // the process without the message.
    zr::Status started = zr::run_on_thread_with_stack(8 * 1024 * 1024, [&] {
        try {
            context = zr::build_app_context();
        } catch (const std::exception& e) {
            context_failure = e.what();
        } catch (...) {
            context_failure = "unknown failure";
        }
    });
    if (!started) fatal("unable to create thread with 8MiB stack: " + started.error());
    // started covers the thread itself; an empty context means that building it threw.
    if (!context) {
        std::fprintf(stderr, "%s\n", context_failure.c_str());
        fatal("the application context failed during its creation");
    }
    const zr::AppContext& ctx = *context;
    const std::string title = ctx.product_name.empty() ? "Lumatrope Zirerir" : ctx.product_name;

    // Single instance: a second start hands over and ends.
    std::vector<std::string> args(argv, argv + argc);
    // Without a folder the program still starts, but with neither the guard nor a listener for
    // later starts.
    auto folder = zr::instance_folder(ctx.identifier);
    if (folder) {
        // Comes before the watchdog and the shell, so a start that hands over opens no window.
        // Code 0 tells the caller that the hand-over worked, 4 that it timed out.
        switch (zr::startup_guard(*folder, ctx.identifier, zr::encode_hand_over(current_folder(), args))) {
            case zr::GuardOutcome::HandedOver: end_process(0);
            case zr::GuardOutcome::TimedOut: end_process(4);
            case zr::GuardOutcome::Owner:
            case zr::GuardOutcome::Unguarded: break;
        }
    }
    // Started ahead of shell.init, so the time spent there counts towards the delay.
    zr::spawn_startup_watchdog(title, watchdog_delay(), watchdog_stood_down());

    // Declared before runtime, whose task function keeps a reference to it.
    zr::TaskPool pool;
    zr::Runtime runtime = zr::default_runtime([&pool](std::function<void()> task) { pool.spawn(std::move(task)); });

    zr::GtkShell shell(ctx, runtime, shell_options(title));
    // init can change argc and argv through the pointers; args was copied from them earlier.
    if (zr::Status st = shell.init(&argc, &argv); !st) fatal("error while running the application: " + st.error());

    std::unique_ptr<zr::HandOverListener> listener;
    // Started after init because its callback posts to the shell. The record's content is not
    // used, just the fact of a second start, and a listener that cannot start does not stop the
    // program.
    if (folder) {
        auto l = zr::HandOverListener::start(*folder, ctx.identifier,
                                             [&shell](zr::HandOverRecord) { shell.post_second_instance(); });
        if (l) listener = std::move(l).value();
    }

    const std::filesystem::path settings = runtime.settings_dir;
    int code = shell.run([&settings](zr::GtkShell& s) { return zr::setup_app(settings, s.asset_scope()); });
    end_process(code);
}
