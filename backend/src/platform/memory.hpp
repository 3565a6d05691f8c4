#pragma once
#include <cstddef>

namespace zr::platform {

// Hands the free pages of every malloc arena back to the system. Work of a moment ago (a
// start-up, a compile) leaves its freed blocks resident until then.
void release_free_heap();

// Drops this process's pages holding [data, data + size), and those around it, when the range
// lies within a read-only segment of the program file, whose pages come back from the file on
// the next read; true then. Memory of any other kind is left as it is.
bool forget_program_pages(const void* data, std::size_t size);

}  // namespace zr::platform
