#pragma once
#include <string>

namespace zr {

// The system's text for an error number, then " (os error N)".
std::string os_error_text(int err);

}  // namespace zr
