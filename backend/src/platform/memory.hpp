#pragma once

namespace zr::platform {

// Hands the free pages of every malloc arena back to the system. Work of a moment ago (a
// start-up, a compile) leaves its freed blocks resident until then.
void release_free_heap();

}  // namespace zr::platform
