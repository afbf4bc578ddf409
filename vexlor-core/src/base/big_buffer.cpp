#include "vexlor_core/big_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vexlor_core {

void* allocate_big(std::size_t bytes) {
    if (bytes >= BIG_BUFFER_BYTES) {
        // Whole huge pages from a huge-page boundary, so that none of the
        // block is left on small pages at its ends.
        if (bytes > SIZE_MAX - HUGE_PAGE_BYTES) throw std::bad_alloc();
        const std::size_t rounded = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        void* p = std::aligned_alloc(HUGE_PAGE_BYTES, rounded);
        if (!p) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
        return p;
    }
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    advise_huge_pages(p, bytes);
    return p;
}

void free_big(void* p) noexcept { std::free(p); }

void advise_huge_pages(void* p, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (start + HUGE_PAGE_BYTES - 1) & ~std::uintptr_t{HUGE_PAGE_BYTES - 1};
    const std::uintptr_t to = (start + bytes) & ~std::uintptr_t{HUGE_PAGE_BYTES - 1};
    // Advice only: where it is refused the contents are the same.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace vexlor_core
