/*
 * Runs a callable on a new POSIX thread, either joined with a chosen stack size or detached with a
 * name. Both ways pass a heap copy through the same entry function, which owns it once the thread
 * has started.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <memory>
#include <string>

#include "platform/files.hpp"

namespace zr {

namespace {

// Takes ownership of the callable, so it is freed when the body returns.
void* trampoline(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0) return fail(platform::os_error_text(e));
    int e = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t tid{};
    auto* heap = new std::function<void()>(std::move(body));
    if (e == 0) e = pthread_create(&tid, &attr, trampoline, heap);
    pthread_attr_destroy(&attr);
    // No thread started, so the callable is still ours to free.
    if (e != 0) {
        delete heap;
        return fail(platform::os_error_text(e));
    }
    pthread_join(tid, nullptr);
    return {};
}

bool spawn_detached_named(const char* name, std::function<void()> body) {
    auto* heap = new std::function<void()>([name = std::string(name).substr(0, 15), body = std::move(body)] {
        (void)pthread_setname_np(pthread_self(), name.c_str());
        body();
    });
    pthread_t tid{};
    if (pthread_create(&tid, nullptr, trampoline, heap) != 0) {
        delete heap;
        return false;
    }
    // Nobody joins this thread; detaching lets the system reclaim it when it ends.
    pthread_detach(tid);
    return true;
}

}  // namespace zr
