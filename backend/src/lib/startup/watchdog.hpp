#pragma once
// Ends the process when the page has not asked for its window in time.
#include <chrono>
#include <functional>
#include <string>

namespace zr {

inline constexpr std::chrono::seconds kWatchdogDelay{45};

std::string watchdog_message(const std::string& product_title, long long seconds);

// Sleeps delay, then reads the shown flag once: when the window is not up, writes the
// message to standard error, shows it in an error box and, once dismissed, ends with 5;
// when it is up, calls stood_down (if any) and returns.
void startup_watchdog_main(const std::string& product_title, std::chrono::milliseconds delay,
                           const std::function<void()>& stood_down = {});

// Starts startup_watchdog_main on a detached thread; when it cannot start, there is none.
void spawn_startup_watchdog(const std::string& product_title, std::chrono::milliseconds delay = kWatchdogDelay,
                            std::function<void()> stood_down = {});

}  // namespace zr
