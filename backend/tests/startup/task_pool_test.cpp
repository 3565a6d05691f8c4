#include "lib/startup/task_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Tasks that each wait for all the others finish only if the pool grows past its core size.
TEST(TaskPool, GrowsWhileTasksBlock) {
    constexpr int kTasks = 12;
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> finished{0};
    {
        zr::TaskPool pool(2, 100ms);
        for (int i = 0; i < kTasks; ++i) {
            pool.spawn([&] {
                std::unique_lock lock(mu);
                ++arrived;
                cv.notify_all();
                if (cv.wait_for(lock, 5s, [&] { return arrived == kTasks; })) ++finished;
            });
        }
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return arrived == kTasks; }));
    }
    EXPECT_EQ(finished.load(), kTasks);
}

TEST(TaskPool, ReusesIdleWorkersAndLetsExtraOnesGo) {
    zr::TaskPool pool(1, 50ms);
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
        pool.spawn([&] { ++done; });
        while (done.load() < i + 1) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_LE(pool.thread_count(), 2u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(pool.thread_count(), 1u);
}

}  // namespace
