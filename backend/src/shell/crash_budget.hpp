#pragma once
// How often the web process may end unexpectedly before the window gives up: after each end
// the page is loaded again, unless it is the third within a minute.
#include <chrono>
#include <deque>
#include <string>

namespace zr {

class CrashBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit CrashBudget(int limit = 3, Clock::duration span = std::chrono::minutes(1)) : limit_(limit), span_(span) {}

    // Notes one end at `at`; true when the page may be loaded once more.
    bool may_reload(Clock::time_point at) {
        ends_.push_back(at);
        while (!ends_.empty() && at - ends_.front() >= span_) ends_.pop_front();
        return static_cast<int>(ends_.size()) < limit_;
    }

    int limit() const { return limit_; }

private:
    int limit_;
    Clock::duration span_;
    std::deque<Clock::time_point> ends_;
};

// Written to standard error and shown in the error box when the window gives up.
inline std::string crash_loop_message(const std::string& product_title, int ends) {
    return product_title + " will close: its window's web process ended unexpectedly " + std::to_string(ends) +
           " times within a minute.\n\nPlease start it again. If this keeps happening, check that the WebKitGTK "
           "runtime is installed and working.";
}

}  // namespace zr
