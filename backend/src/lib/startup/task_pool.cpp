/*
 * Runs queued tasks on detached threads. spawn queues a task, then wakes a waiting worker or
 * starts a new one; worker takes tasks from the front until it has reason to end. The queue, both
 * counters and stopping_ are guarded by mu_, which is released while a task runs.
 */
#include "lib/startup/task_pool.hpp"

namespace zr {

void TaskPool::start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

TaskPool::TaskPool(std::size_t core_threads, std::chrono::milliseconds idle_linger, ThreadStarter start_thread)
    : core_threads_(core_threads), idle_linger_(idle_linger), start_thread_(std::move(start_thread)) {}

TaskPool::~TaskPool() {
    std::unique_lock lock(mu_);
    stopping_ = true;
    cv_.notify_all();
    // Detached threads cannot be joined, so live_ reaching zero takes the place of a join.
    done_.wait(lock, [this] { return live_ == 0; });
}

void TaskPool::spawn(std::function<void()> task) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    // A notified worker counts as idle until it has the lock again, hence the comparison with the
    // queue length: with one idle worker, a second task queued before it wakes gives 1 >= 2, so a
    // thread is started.
    if (idle_ >= queue_.size()) {
        cv_.notify_one();
        return;
    }
    const bool core = live_ < core_threads_;
    ++live_;
    try {
        start_thread_([this, core] { worker(core); });
    } catch (...) {
        // The caller answers that the task did not start: a later worker must not run it.
        // The lock is still held, so the task is still the last one queued.
        queue_.pop_back();
        --live_;
        throw;
    }
}

std::size_t TaskPool::thread_count() const {
    std::lock_guard lock(mu_);
    return live_;
}

std::size_t TaskPool::idle_count() const {
    std::lock_guard lock(mu_);
    return idle_;
}

void TaskPool::worker(bool core) {
    std::unique_lock lock(mu_);
    while (true) {
        // Looked at before stopping_, so tasks still queued at shutdown are run first.
        if (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (stopping_) break;
        ++idle_;
        bool woke = true;
        if (core) {
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        } else {
            woke = cv_.wait_for(lock, idle_linger_, [this] { return stopping_ || !queue_.empty(); });
        }
        --idle_;
        if (!woke) break;
    }
    --live_;
    if (live_ == 0) done_.notify_all();
}

}  // namespace zr
