/*
 * Exercises the two thread helpers from inside the threads they start: the body asks pthread about
 * its own stack, identity or name and hands the answer back through captured locals. The blocking
 * helper needs no lock, because the locals are read after it returns; the detached one needs the
 * mutex and condition variable.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Thread, RunsTheBodyOnAThreadWithTheAskedStackAndWaits) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    auto st = zr::run_on_thread_with_stack(8 * 1024 * 1024, [&] {
        pthread_attr_t attr;
        // A failed ASSERT leaves the lambda alone, not the test; stack then stays 0 and the size
        // check below fails.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        other_thread = !pthread_equal(pthread_self(), caller);
    });
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(Thread, ImpossibleStackSizeFailsWithTheSystemsText) {
    bool ran = false;
    auto st = zr::run_on_thread_with_stack(1, [&] { ran = true; });
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(ran);
}

// A name longer than the system's 15 characters is cut, not refused.
TEST(Thread, DetachedThreadCarriesItsNameCutToFifteen) {
    std::mutex mu;
    std::condition_variable cv;
    std::string name;
    ASSERT_TRUE(zr::spawn_detached_named("startup-watchdog", [&] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        std::lock_guard lock(mu);
        name = buf;
        cv.notify_all();
    }));
    // The predicate covers a name stored before this wait began, as well as spurious wake-ups.
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return !name.empty(); }));
    EXPECT_EQ(name, "startup-watchdo");
}

}  // namespace
