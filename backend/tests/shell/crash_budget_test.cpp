/*
 * Feeds made-up times to a fresh budget for each case and compares only the answer to the last
 * end.
 */
#include "shell/crash_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zr {
namespace {

using std::chrono::seconds;

TEST(CrashBudget, ThirdEndWithinAMinuteGivesUp) {
    struct Case {
        const char* name;
        std::vector<int> at;  // seconds of each end
        bool reload_after_last;
    };
    // With ends at 0, 30 and 59 the third is refused. At 60 the first is a full minute old and no
    // longer counts, leaving two.
    const Case cases[] = {
        {"one end", {0}, true},
        {"two ends at once", {0, 0}, true},
        {"third within the minute", {0, 30, 59}, false},
        {"first one a minute old", {0, 30, 60}, true},
        {"ends spread out", {0, 50, 100, 150, 200}, true},
        {"three close after a lone one", {0, 100, 101, 102}, false},
    };
    for (const auto& c : cases) {
        CrashBudget budget;
        const auto t0 = CrashBudget::Clock::time_point{};
        bool reload = true;
        for (std::size_t i = 0; i < c.at.size(); ++i) reload = budget.may_reload(t0 + seconds(c.at[i]));
        EXPECT_EQ(reload, c.reload_after_last) << c.name;
    }
}

}  // namespace
}  // namespace zr
