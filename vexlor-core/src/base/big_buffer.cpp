#include "vexlor_core/big_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vexlor_core/parallel.hpp"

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

void zero_on_pool(void* p, std::size_t bytes) {
    // Pieces of an eighth of a huge page, each ending on a multiple of its
    // size. A list's storage rarely starts on a huge page, so its first and
    // last stretches fault in 4 KiB pages, which on some virtual machines
    // cost as much as clearing them many times over: in small pieces every
    // thread takes a share of those too, not one thread all of them.
    constexpr std::size_t PIECE = HUGE_PAGE_BYTES / 8;
    auto* b = static_cast<unsigned char*>(p);
    const std::size_t head = (PIECE - reinterpret_cast<std::uintptr_t>(b) % PIECE) % PIECE;
    if (bytes < 2 * PIECE + head || worker_threads() < 2) {
        std::memset(p, 0, bytes);
        return;
    }
    const std::size_t pieces = 1 + (bytes - head + PIECE - 1) / PIECE;
    parallel_for(pieces, [&](std::size_t q) {
        const std::size_t from = q == 0 ? 0 : head + (q - 1) * PIECE;
        const std::size_t to = std::min(bytes, head + q * PIECE);
        std::memset(b + from, 0, to - from);
    });
}

}  // namespace vexlor_core
