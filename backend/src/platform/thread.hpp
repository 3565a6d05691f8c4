#pragma once
#include <cstddef>
#include <functional>

#include "lib/core/result.hpp"

namespace zr {

// Runs body on a new thread with the given stack size and waits for it to end. Fails only
// when the thread cannot be created, with the system's text.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body);

// Starts a detached thread with a name; false when it cannot be started. The name is cut
// to the system's 15 characters, and failing to set it does not stop the thread.
bool spawn_detached_named(const char* name, std::function<void()> body);

}  // namespace zr
