#pragma once
// The process-wide record that the page has brought its window up. Set once the window is
// shown and focused by `show_main_window`; read once by the start-up watchdog.

namespace zr {

// Sequentially consistent store of true; nothing clears it.
void mark_main_window_shown();
// Sequentially consistent load.
bool main_window_shown();

}  // namespace zr
