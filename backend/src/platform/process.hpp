#pragma once
// Starting other programs: always from an argument vector, never through a shell.
#include <string>
#include <vector>

#include "lib/core/result.hpp"

namespace zr::platform {

// Starts argv[0] (looked up on PATH when it holds no "/") with the arguments as given and
// does not wait for it: the child is reaped by an intermediate process, its standard
// streams go to /dev/null. Fails with the system's message, e.g. when the program is
// missing: "No such file or directory (os error 2)".
Status spawn_detached(const std::vector<std::string>& argv);

// Whether a process with this id exists, also one of another user; false for ids that no
// process can have (zero, negative).
bool process_is_running(long pid);

}  // namespace zr::platform
