#include "lib/commands/command.hpp"

namespace zr {

void register_project_commands(CommandTable& /*t*/) {}

}  // namespace zr
