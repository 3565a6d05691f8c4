#include "lib/commands/command.hpp"

namespace zr {

void register_online_commands(CommandTable& /*t*/) {}

}  // namespace zr
