/*
 * Builds the seams that commands run over; start_program keeps the default from its declaration.
 */
#include "lib/commands/runtime.hpp"

#include <chrono>

#include "config/settings_dir.hpp"

namespace zr {

Runtime default_runtime(std::function<void(std::function<void()>)> spawn_task) {
    Runtime rt;
    rt.settings_dir = settings_dir();
    rt.now_ns = [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    };
    // When this is empty, dispatch_command runs Task commands on the calling thread.
    rt.spawn_task = std::move(spawn_task);
    return rt;
}

}  // namespace zr
