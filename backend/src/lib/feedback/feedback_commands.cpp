#include "lib/commands/command.hpp"

namespace zr {

void register_feedback_commands(CommandTable& /*t*/) {}

}  // namespace zr
