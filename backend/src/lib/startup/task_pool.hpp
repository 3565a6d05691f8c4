#pragma once
// Worker threads for task commands. A task may block for long (a file dialog, an upload),
// so a new thread is started whenever no worker is idle; extra workers end when idle.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zr {

class TaskPool {
public:
    // Starts one detached worker; throws std::system_error when the thread cannot be made.
    using ThreadStarter = std::function<void(std::function<void()>)>;
    static void start_detached_thread(std::function<void()> body);

    explicit TaskPool(std::size_t core_threads = 4, std::chrono::milliseconds idle_linger = std::chrono::seconds(30),
                      ThreadStarter start_thread = &TaskPool::start_detached_thread);
    ~TaskPool();  // waits for the tasks that have started
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Throws what the thread starter throws; the task is then dropped and never runs.
    void spawn(std::function<void()> task);
    std::size_t thread_count() const;
    std::size_t idle_count() const;  // workers waiting for a task

private:
    void worker(bool core);

    const std::size_t core_threads_;
    const std::chrono::milliseconds idle_linger_;
    const ThreadStarter start_thread_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::condition_variable done_;
    std::size_t idle_ = 0;
    std::size_t live_ = 0;
    bool stopping_ = false;
};

}  // namespace zr
