#include "lib/startup/task_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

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

// A task whose worker could not be made was answered as not started: it must not run when
// the next worker comes up.
TEST(TaskPool, ATaskWithoutAWorkerIsDropped) {
    bool refuse = true;
    auto starter = [&](std::function<void()> body) {
        if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        zr::TaskPool::start_detached_thread(std::move(body));
    };
    std::atomic<int> refused_ran{0}, later_ran{0};
    {
        zr::TaskPool pool(1, 50ms, starter);
        EXPECT_THROW(pool.spawn([&] { ++refused_ran; }), std::system_error);
        EXPECT_EQ(pool.thread_count(), 0u);
        refuse = false;
        pool.spawn([&] { ++later_ran; });
        while (later_ran.load() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(refused_ran.load(), 0);
    }
    EXPECT_EQ(later_ran.load(), 1);
}

}  // namespace
