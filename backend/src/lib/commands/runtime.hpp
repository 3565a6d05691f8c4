#pragma once
#include <functional>

#include "lib/commands/command.hpp"

namespace zr {

// The running program's seams: the real settings folder ($ProgramData honoured), the wall
// clock, the system's program starter, and the caller's task pool.
Runtime default_runtime(std::function<void(std::function<void()>)> spawn_task);

}  // namespace zr
