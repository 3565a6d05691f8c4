#pragma once
// One command called as the page calls it, waiting for its answer (task commands may answer
// from another thread).
#include <optional>
#include <string>

#include "lib/commands/command.hpp"

namespace zr::test {

// nullopt when name is not a command; otherwise the first answer. Expects no second answer
// before the first one is back.
std::optional<Answer> dispatch_and_wait(const std::string& name, Json args, AppHandle& app, const Runtime& rt,
                                        const CommandTable& table = command_table());

// The answer of a command that must exist.
Answer call_command(const std::string& name, Json args, AppHandle& app, const Runtime& rt,
                    const CommandTable& table = command_table());

}  // namespace zr::test
