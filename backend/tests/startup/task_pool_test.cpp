#include "lib/startup/task_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include <gtest/gtest.h>

#include "support/eventually.hpp"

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
                if (cv.wait_for(lock, 30s, [&] { return arrived == kTasks; })) ++finished;
            });
        }
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return arrived == kTasks; }));
    }
    EXPECT_EQ(finished.load(), kTasks);
}

TEST(TaskPool, ReusesIdleWorkersAndLetsExtraOnesGo) {
    zr::TaskPool pool(1, 50ms);
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
        pool.spawn([&] { ++done; });
        // the next task comes once the worker is back waiting, so it finds it idle
        ASSERT_TRUE(zr::test::eventually([&] { return done.load() == i + 1 && pool.idle_count() == 1; }));
    }
    EXPECT_LE(pool.thread_count(), 2u);

    // Two tasks that block at once need a second worker; it ends once idle for its linger.
    std::mutex mu;
    std::condition_variable cv;
    int running = 0;
    bool release = false;
    auto blocker = [&] {
        std::unique_lock lock(mu);
        ++running;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    pool.spawn(blocker);
    pool.spawn(blocker);
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return running == 2; });
        EXPECT_EQ(pool.thread_count(), 2u);
        release = true;
        cv.notify_all();
    }
    EXPECT_TRUE(zr::test::eventually([&] { return pool.thread_count() == 1; }));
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
        // One worker takes tasks in order: had the refused task stayed queued, it ran first.
        ASSERT_TRUE(zr::test::eventually([&] { return later_ran.load() == 1; }));
        EXPECT_EQ(refused_ran.load(), 0);
    }
    // The pool runs what is queued before it ends, so this is the last chance it had.
    EXPECT_EQ(refused_ran.load(), 0);
    EXPECT_EQ(later_ran.load(), 1);
}

}  // namespace
