#include "lib/commands/command.hpp"

namespace zr {

void register_shell_commands(CommandTable& /*t*/) {}

}  // namespace zr
