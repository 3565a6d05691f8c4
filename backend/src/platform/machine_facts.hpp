#pragma once
// What this machine says about itself, as raw as the system reports it.
#include <string>
#include <vector>

namespace zr::platform {

struct MachineFacts {
    std::string cpuinfo;                     // /proc/cpuinfo
    std::string board_serial;                // DMI board serial (readable by root only)
    std::string board_name;                  // DMI board name
    std::vector<std::string> mac_addresses;  // one per network interface, in ifindex order
};

// Unreadable facts are left empty; never fails.
MachineFacts read_machine_facts();

// The computer's name (gethostname); empty when unavailable.
std::string host_name();

}  // namespace zr::platform
