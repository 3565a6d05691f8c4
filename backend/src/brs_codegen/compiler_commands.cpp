#include "lib/commands/command.hpp"

namespace zr {

void register_compiler_commands(CommandTable& /*t*/) {}

}  // namespace zr
