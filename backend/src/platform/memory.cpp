#include "platform/memory.hpp"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zr::platform {

namespace {

struct Span {
    std::uintptr_t begin, end;
};

// The program file's segments that are never written: mapped from the file and never copied.
const std::vector<Span>& program_read_only_segments() {
    static const std::vector<Span> spans = [] {
        std::vector<Span> out;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                // The first object listed is the program itself.
                auto* found = static_cast<std::vector<Span>*>(data);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
                    const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                    found->push_back(Span{begin, begin + ph.p_memsz});
                }
                return 1;
            },
            &out);
        return out;
    }();
    return spans;
}

}  // namespace

void release_free_heap() { malloc_trim(0); }

bool forget_program_pages(const void* data, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + size;
    if (size == 0 || end < begin) return false;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // A read fault maps the resident pages around it too (the kernel's fault-around, 64 KiB by
    // default): the neighbours mapped that way go as well. They come back from the file just as
    // well, but only within the segment.
    const std::uintptr_t around = std::max<std::uintptr_t>(page, 64 * 1024);
    for (const Span& s : program_read_only_segments()) {
        if (begin < s.begin || end > s.end) continue;
        const std::uintptr_t first = std::max(begin & ~(around - 1), (s.begin + page - 1) & ~(page - 1));
        const std::uintptr_t last = std::min((end + around - 1) & ~(around - 1), s.end & ~(page - 1));
        if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        return true;
    }
    return false;
}

}  // namespace zr::platform
