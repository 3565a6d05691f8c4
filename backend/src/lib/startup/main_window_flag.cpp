/*
 * Holds one atomic flag, false at start, that threads can set and read without a lock.
 */
#include "lib/startup/main_window_flag.hpp"

#include <atomic>

namespace zr {

namespace {
std::atomic<bool> g_main_window_shown{false};
}

void mark_main_window_shown() { g_main_window_shown.store(true, std::memory_order_seq_cst); }

bool main_window_shown() { return g_main_window_shown.load(std::memory_order_seq_cst); }

}  // namespace zr
