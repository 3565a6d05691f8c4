/*
 * Boils facts about the machine down to a short text that stays the same while those facts do.
 * machine_info_from chooses and tidies the parts, machine_fingerprint hashes them and
 * compute_machine_serial adds the prefix, each working from its argument alone; machine_serial
 * reads the real machine and keeps the result. Changing the trimming, letter case, choice or
 * joining of the parts changes the serials of existing machines.
 */
#include "machine_info/machine_serial.hpp"

#include <algorithm>

#include "config/text_lines.hpp"
#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"

namespace zr {

namespace {

std::string trimmed(std::string_view s) { return std::string(trim_unicode(s)); }

std::string cpu_model(std::string_view cpuinfo) {
    for (std::string_view line : split_lines(cpuinfo)) {
        auto colon = line.find(':');
        // The key is padded before the colon in cpuinfo, so it is trimmed before the comparison.
        if (colon == std::string_view::npos || trim_unicode(line.substr(0, colon)) != "model name") continue;
        return trimmed(line.substr(colon + 1));
    }
    return {};
}

bool is_placeholder(const std::string& serial) {
    if (trim_unicode(serial).empty()) return true;
    std::string l = ascii_lower(serial);
    return l.find("to be filled") != std::string::npos || l.find("default string") != std::string::npos;
}

bool is_zero_mac(std::string_view mac) {
    return std::all_of(mac.begin(), mac.end(), [](char c) { return c == '0' || c == ':' || c == '-'; });
}

}  // namespace

MachineInfo machine_info_from(const platform::MachineFacts& facts) {
    MachineInfo info;
    info.cpu = cpu_model(facts.cpuinfo);
    // The board name gets no placeholder test and may leave this part empty.
    info.mainboard = trimmed(is_placeholder(facts.board_serial) ? facts.board_name : facts.board_serial);
    for (const auto& raw : facts.mac_addresses) {
        std::string mac = trimmed(raw);
        if (mac.empty() || is_zero_mac(mac)) continue;
        info.mac = ascii_upper(mac);
        break;
    }
    return info;
}

std::string machine_fingerprint(const MachineInfo& info) {
    // 24 hexadecimal characters are the first 12 bytes of the digest. Empty parts keep their
    // separators, so "a||" and "|a|" differ.
    return hex_encode(sha256(info.cpu + "|" + info.mainboard + "|" + info.mac)).substr(0, 24);
}

std::string compute_machine_serial(const platform::MachineFacts& facts) {
    return "SIGN" + machine_fingerprint(machine_info_from(facts));
}

const std::string& machine_serial() {
    static OnceText serial([] { return compute_machine_serial(platform::read_machine_facts()); });
    return serial.get();
}

}  // namespace zr
