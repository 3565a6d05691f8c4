#include "lib/startup/task_pool.hpp"

namespace zr {

TaskPool::TaskPool(std::size_t core_threads, std::chrono::milliseconds idle_linger)
    : core_threads_(core_threads), idle_linger_(idle_linger) {}

TaskPool::~TaskPool() {
    std::unique_lock lock(mu_);
    stopping_ = true;
    cv_.notify_all();
    done_.wait(lock, [this] { return live_ == 0; });
}

void TaskPool::spawn(std::function<void()> task) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    if (idle_ >= queue_.size()) {
        cv_.notify_one();
        return;
    }
    const bool core = live_ < core_threads_;
    ++live_;
    std::thread([this, core] { worker(core); }).detach();
}

std::size_t TaskPool::thread_count() const {
    std::lock_guard lock(mu_);
    return live_;
}

void TaskPool::worker(bool core) {
    std::unique_lock lock(mu_);
    while (true) {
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
