/*
 * Checks how raw machine facts become a processor, board and MAC triple and then a serial, and
 * that the serial is computed once per process. The table test starts from base_facts() for each
 * case and applies one change, so a different result comes from that change. The last tests cover
 * the cached value, first for threads that arrive together and then for the real machine.
 */
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "machine_info/machine_serial.hpp"

namespace zr {
namespace {

using platform::MachineFacts;

// The facts hold decoys: a second processor whose model must be ignored, and an all-zero MAC that
// must be skipped in favour of the next.
MachineFacts base_facts() {
    MachineFacts f;
    f.cpuinfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) Processor\n\n"
        "processor\t: 1\nmodel name\t: Other CPU\n";
    f.board_serial = "PM123";
    f.board_name = "Z790-P";
    f.mac_addresses = {"00:00:00:00:00:00", "aa:bb:cc:dd:ee:0f", "11:22:33:44:55:66"};
    return f;
}

TEST(MachineSerial, KnownFactsGiveTheKnownSerial) {
    EXPECT_EQ(machine_info_from(base_facts()),
              (MachineInfo{"Intel(R) Xeon(R) Processor", "PM123", "AA:BB:CC:DD:EE:0F"}));
    // These literals pin the derivation: a change in how facts are cleaned or combined that alters
    // the serial fails here. Empty facts still give a serial, not an error.
    EXPECT_EQ(compute_machine_serial(base_facts()), "SIGN211973ce8843ab5db9f83e2c");
    EXPECT_EQ(compute_machine_serial(MachineFacts{}), "SIGN565d240f5343e625ae579a4d");
}

TEST(MachineSerial, FactsAreReadByTheirRules) {
    // A board serial that is blank or contains a placeholder, even inside other text, gives way to
    // board_name; a fact with no usable value leaves its field empty.
    struct Case {
        const char* name;
        void (*change)(MachineFacts&);
        MachineInfo info;
    } cases[] = {
        {"capital MAC", [](MachineFacts& f) { f.mac_addresses = {"AA:BB:CC:DD:EE:0F"}; },
         {"Intel(R) Xeon(R) Processor", "PM123", "AA:BB:CC:DD:EE:0F"}},
        {"white space around every fact",
         [](MachineFacts& f) {
             f.cpuinfo = "model name\t:   Intel(R) Xeon(R) Processor  \n";
             f.board_serial = " PM123\t";
             f.mac_addresses = {" aa:bb:cc:dd:ee:0f \n"};
         },
         {"Intel(R) Xeon(R) Processor", "PM123", "AA:BB:CC:DD:EE:0F"}},
        {"placeholder serial", [](MachineFacts& f) { f.board_serial = "To Be Filled By O.E.M."; },
         {"Intel(R) Xeon(R) Processor", "Z790-P", "AA:BB:CC:DD:EE:0F"}},
        {"placeholder inside serial", [](MachineFacts& f) { f.board_serial = "xxDEFAULT STRINGxx"; },
         {"Intel(R) Xeon(R) Processor", "Z790-P", "AA:BB:CC:DD:EE:0F"}},
        {"blank serial", [](MachineFacts& f) { f.board_serial = "   "; },
         {"Intel(R) Xeon(R) Processor", "Z790-P", "AA:BB:CC:DD:EE:0F"}},
        {"no board facts",
         [](MachineFacts& f) {
             f.board_serial.clear();
             f.board_name.clear();
         },
         {"Intel(R) Xeon(R) Processor", "", "AA:BB:CC:DD:EE:0F"}},
        {"only zero MACs", [](MachineFacts& f) { f.mac_addresses = {"00:00:00:00:00:00", "", "00:00:00:00:00:00"}; },
         {"Intel(R) Xeon(R) Processor", "PM123", ""}},
        {"no adapters", [](MachineFacts& f) { f.mac_addresses.clear(); }, {"Intel(R) Xeon(R) Processor", "PM123", ""}},
        {"no model name", [](MachineFacts& f) { f.cpuinfo = "processor\t: 0\nHardware\t: BCM2835\n"; },
         {"", "PM123", "AA:BB:CC:DD:EE:0F"}},
    };
    for (const auto& c : cases) {
        MachineFacts f = base_facts();
        c.change(f);
        EXPECT_EQ(machine_info_from(f), c.info) << c.name;
    }
    // Facts that read alike give one serial.
    MachineFacts spaced = base_facts();
    // The serial rests on the cleaned facts: both sides reduce to PM123 and the same upper-case
    // MAC.
    spaced.board_serial = "  PM123 ";
    spaced.mac_addresses = {"AA:BB:CC:DD:EE:0F"};
    EXPECT_EQ(compute_machine_serial(spaced), compute_machine_serial(base_facts()));
}

TEST(MachineSerial, ComputedOnceForConcurrentFirstCallers) {
    std::atomic<int> runs{0};
    OnceText once([&] {
        ++runs;
        // Holds the first computation open so that the other threads can call get() while it is
        // still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::string("SIGN-value");
    });
    std::atomic<bool> go{false};
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes its own
        // element of seen, so no lock is needed.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = once.get();
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs, 1);
    for (const auto& s : seen) EXPECT_EQ(s, "SIGN-value");
    EXPECT_EQ(once.get(), "SIGN-value");
    EXPECT_EQ(runs, 1);
}

TEST(MachineSerial, ThisMachineHasAWellFormedStableSerial) {
    const std::string& s = machine_serial();
    EXPECT_TRUE(std::regex_match(s, std::regex("SIGN[0-9a-f]{24}"))) << s;
    // The same address means that a later call returns the stored string instead of a new one.
    EXPECT_EQ(&machine_serial(), &s);
    // A new process reads the same facts again.
    EXPECT_EQ(compute_machine_serial(platform::read_machine_facts()), s);
}

}  // namespace
}  // namespace zr
