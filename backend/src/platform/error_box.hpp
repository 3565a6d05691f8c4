#pragma once
#include <string>

namespace zr {

// Shows a modal error box through a helper program (zenity, else xmessage) and waits until
// it is dismissed; without a helper nothing is shown.
void show_error_box(const std::string& message, const std::string& caption);

}  // namespace zr
