#include "lib/commands/command.hpp"

namespace zr {

void register_player_commands(CommandTable& /*t*/) {}

}  // namespace zr
