#include "platform/memory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Spans several pages of the program file's read-only data, each byte known.
constexpr std::size_t kTableSize = 5 * 4096 + 123;
constexpr std::array<unsigned char, kTableSize> make_table() {
    std::array<unsigned char, kTableSize> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>((i * 131 + 7) % 251);
    return t;
}
const std::array<unsigned char, kTableSize> kTable = make_table();
std::array<unsigned char, kTableSize> g_writable = make_table();

std::uint64_t sum(const unsigned char* p, std::size_t n) { return std::accumulate(p, p + n, std::uint64_t{0}); }

// Whether this process has the page at p mapped now (bit 63 of its pagemap entry).
bool resident(const void* p) {
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0) return true;
    std::uint64_t entry = 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const off_t at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(p) / page * sizeof entry);
    const bool read = pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry);
    close(fd);
    return !read || (entry >> 63) != 0;
}

TEST(ProgramPages, DropsOnlyReadOnlyDataOfTheProgramFileWhichReadsTheSameAfterwards) {
    const std::uint64_t want = sum(make_table().data(), kTableSize);
    ASSERT_EQ(sum(kTable.data(), kTableSize), want);
    const unsigned char* middle = kTable.data() + 2 * 4096;
    ASSERT_TRUE(resident(middle));
    EXPECT_TRUE(zr::platform::forget_program_pages(kTable.data(), kTable.size()));
    EXPECT_FALSE(resident(middle));
    EXPECT_EQ(sum(kTable.data(), kTableSize), want);

    const auto fresh = make_table();
    std::vector<unsigned char> heap(fresh.begin(), fresh.end());
    std::array<unsigned char, kTableSize> stack = make_table();
    g_writable[0] ^= 0xff;  // a change that dropped pages would lose
    const std::uint64_t writable_sum = sum(g_writable.data(), kTableSize);
    struct Case {
        const char* what;
        const void* data;
        std::size_t size;
        std::uint64_t sum;
    } kept[] = {
        {"heap", heap.data(), heap.size(), want},
        {"stack", stack.data(), stack.size(), want},
        {"writable data", g_writable.data(), g_writable.size(), writable_sum},
        {"nothing", kTable.data(), 0, 0},
        {"past the end of the program's data", kTable.data(), std::size_t{1} << 40, 0},
    };
    for (const Case& c : kept) {
        EXPECT_FALSE(zr::platform::forget_program_pages(c.data, c.size)) << c.what;
        if (c.sum != 0) {
            EXPECT_EQ(sum(static_cast<const unsigned char*>(c.data), c.size), c.sum) << c.what;
        }
    }
}

long anonymous_kib() {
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
