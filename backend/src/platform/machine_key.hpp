#pragma once
// The machine's own secret input for the password key: the systemd machine id.
#include <string>

#include "lib/core/result.hpp"

namespace zr::platform {

// /etc/machine-id, else /var/lib/dbus/machine-id, trimmed; the os error text when neither reads.
Result<std::string> read_machine_id();

}  // namespace zr::platform
