/*
 * Turns a command that answers through a callback into a blocking call. dispatch_and_wait hands
 * over a callback that keeps the first answer and counts them all under a mutex, then sleeps until
 * one is there; call_command adds that the name must exist.
 */
#include "support/command_call.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace zr::test {

namespace {

// Shared with the call: a task may still hold it after the answer is back.
struct Answered {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Answer> answer;
    int count = 0;
};

}  // namespace

std::optional<Answer> dispatch_and_wait(const std::string& name, Json args, AppHandle& app, const Runtime& rt,
                                        const CommandTable& table) {
    auto out = std::make_shared<Answered>();
    CommandCall c;
    c.name = name;
    c.args = std::move(args);
    c.app = &app;
    c.respond = [out](Answer a) {
        std::lock_guard lock(out->mu);
        // Later answers are counted but do not replace the first.
        if (++out->count == 1) out->answer.emplace(std::move(a));
        out->cv.notify_all();
    };
    if (!dispatch_command(std::move(c), rt, table)) return std::nullopt;
    std::unique_lock lock(out->mu);
    // The predicate also covers an answer that came before the wait began, as when the command
    // answers inside dispatch_command.
    out->cv.wait(lock, [&] { return out->answer.has_value(); });
    EXPECT_EQ(out->count, 1) << name;
    return std::move(*out->answer);
}

Answer call_command(const std::string& name, Json args, AppHandle& app, const Runtime& rt, const CommandTable& table) {
    auto answer = dispatch_and_wait(name, std::move(args), app, rt, table);
    EXPECT_TRUE(answer.has_value()) << name << " is not a command";
    return answer ? std::move(*answer) : Answer(Error{"not a command"});
}

}  // namespace zr::test
