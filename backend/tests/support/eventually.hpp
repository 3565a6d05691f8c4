#pragma once
// Waits for a condition another thread makes true. The bound is only there so that a fault
// ends the test instead of hanging it; a loaded machine stays far inside it.
#include <chrono>
#include <thread>

namespace zr::test {

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zr::test
