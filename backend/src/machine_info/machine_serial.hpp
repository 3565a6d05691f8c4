#pragma once
// The machine serial: "SIGN" + the first 24 hex characters of SHA-256 over
// "{cpu}|{mainboard}|{mac}". Computed once per process, on the first request.
#include <functional>
#include <mutex>
#include <string>

#include "platform/machine_facts.hpp"

namespace zr {

struct MachineInfo {
    std::string cpu;
    std::string mainboard;
    std::string mac;
    bool operator==(const MachineInfo&) const = default;
};

// cpu: the first "model name" of cpuinfo; mainboard: the board serial unless it is blank or
// a placeholder ("to be filled", "default string", any case), else the board name; mac: the
// first address that is set and not all zero, in capitals. Each trimmed.
MachineInfo machine_info_from(const platform::MachineFacts& facts);
// 24 lowercase hexadecimal characters.
std::string machine_fingerprint(const MachineInfo& info);
std::string compute_machine_serial(const platform::MachineFacts& facts);

// A value computed by the first caller; concurrent callers wait for that one computation,
// later ones read it.
class OnceText {
public:
    explicit OnceText(std::function<std::string()> compute) : compute_(std::move(compute)) {}
    const std::string& get() {
        std::call_once(once_, [this] { value_ = compute_(); });
        return value_;
    }

private:
    std::function<std::string()> compute_;
    std::once_flag once_;
    std::string value_;
};

// The serial of this machine, the same for the life of the process.
const std::string& machine_serial();

}  // namespace zr
