/*
 * Waits out a delay on a thread of its own, then either steps aside or ends the process, depending
 * on the flag kept by main_window_flag. spawn_startup_watchdog starts the thread and
 * startup_watchdog_main is its body.
 */
#include "lib/startup/watchdog.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "lib/startup/main_window_flag.hpp"
#include "platform/error_box.hpp"
#include "platform/thread.hpp"

namespace zr {

std::string watchdog_message(const std::string& product_title, long long seconds) {
    return product_title + " could not bring up its window within " + std::to_string(seconds) +
           " seconds and will close.\n\nPlease start it again. If this keeps happening, check that the WebKitGTK "
           "runtime is installed and working.";
}

void startup_watchdog_main(const std::string& product_title, std::chrono::milliseconds delay,
                           const std::function<void()>& stood_down) {
    std::this_thread::sleep_for(delay);
    if (main_window_shown()) {
        if (stood_down) stood_down();
        return;
    }
    // Rounds down to whole seconds: 1500 ms is reported as 1.
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    const std::string message = watchdog_message(product_title, seconds);
    // Written ahead of the error box, so the text is out while the box still waits to be
    // dismissed.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    show_error_box(message, product_title);
    // From this thread and without the exit hooks.
    std::_Exit(5);
}

// The detached thread can outlive the caller's arguments, so the lambda holds its own title and
// callback.
void spawn_startup_watchdog(const std::string& product_title, std::chrono::milliseconds delay,
                            std::function<void()> stood_down) {
    (void)spawn_detached_named("startup-watchdog", [product_title, delay, stood_down = std::move(stood_down)] {
        startup_watchdog_main(product_title, delay, stood_down);
    });
}

}  // namespace zr
