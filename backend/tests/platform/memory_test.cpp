#include "platform/memory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] long anonymous_kib() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "Anonymous:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 20, '\n');
    }
    return -1;
}

TEST(FreeHeap, FreedBlocksAmidLiveOnesGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    // Small blocks, each with a live neighbour, so that nothing is freed at the heap's top.
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) {
        void* p = std::malloc(32 * 1024);
        std::fill_n(static_cast<char*>(p), 32 * 1024, 1);
        blocks.push_back(p);
    }
    for (std::size_t i = 0; i < blocks.size(); i += 2) std::free(blocks[i]);
    const long before = anonymous_kib();
    zr::platform::release_free_heap();
    const long after = anonymous_kib();
    for (std::size_t i = 1; i < blocks.size(); i += 2) std::free(blocks[i]);
    ASSERT_GT(before, 0);
    // 16 MiB were freed in 32 KiB holes; most of their pages are returned.
    EXPECT_LT(after, before - 10 * 1024) << before << " KiB before, " << after << " KiB after";
#endif
}

}  // namespace
