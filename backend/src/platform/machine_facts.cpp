/*
 * Reads machine facts from procfs and sysfs, turning each failed read into an empty string so that
 * one missing fact does not affect the others. Network addresses are gathered with their interface
 * index and sorted by it before the index is dropped.
 */
#include "platform/machine_facts.hpp"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include "platform/files.hpp"

namespace zr::platform {

namespace {

std::string read_or_empty(const std::filesystem::path& p) {
    auto text = read_file(p);
    return text ? std::move(*text) : std::string();
}

std::string first_line(std::string s) {
    auto lf = s.find('\n');
    if (lf != std::string::npos) s.resize(lf);
    return s;
}

}  // namespace

MachineFacts read_machine_facts() {
    MachineFacts facts;
    facts.cpuinfo = read_or_empty("/proc/cpuinfo");
    facts.board_serial = first_line(read_or_empty("/sys/class/dmi/id/board_serial"));
    facts.board_name = first_line(read_or_empty("/sys/class/dmi/id/board_name"));

    // Directory order is arbitrary; the interface index is the order the system lists them.
    std::vector<std::pair<long, std::string>> interfaces;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        std::string index = first_line(read_or_empty(entry.path() / "ifindex"));
        // An index that is missing or not a number keeps LONG_MAX, so that interface sorts after
        // the numbered ones; stable_sort leaves such ties in listing order.
        long n = LONG_MAX;
        try {
            n = std::stol(index);
        } catch (...) {
        }
        interfaces.emplace_back(n, first_line(read_or_empty(entry.path() / "address")));
    }
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [_, mac] : interfaces) facts.mac_addresses.push_back(std::move(mac));
    return facts;
}

std::string host_name() {
    // The call is given one byte less than the zeroed buffer holds, so the last byte stays a
    // terminator even if the name is cut.
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

}  // namespace zr::platform
