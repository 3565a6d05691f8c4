/*
 * Trims the glibc heap, keeping no padding at its top.
 */
#include "platform/memory.hpp"

#include <malloc.h>

namespace zr::platform {

void release_free_heap() { malloc_trim(0); }

}  // namespace zr::platform
