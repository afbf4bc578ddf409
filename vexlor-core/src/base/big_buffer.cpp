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

namespace {

// Pieces of an eighth of a huge page, each ending on a multiple of its size.
// A list's storage rarely starts on a huge page, so its first and last
// stretches fault in 4 KiB pages, which on some virtual machines cost as much
// as clearing them many times over: in small pieces every thread takes a
// share of those too, not one thread all of them.
constexpr std::size_t POOL_BYTES = HUGE_PAGE_BYTES / 8;

// Runs fn(from, to) over the pieces of [0, bytes) of the block at `p` on the
// pool, or once over all of it when it is short or there is one thread.
template <class Fn>
void over_byte_pieces(const void* p, std::size_t bytes, const Fn& fn) {
    const std::size_t head = (POOL_BYTES - reinterpret_cast<std::uintptr_t>(p) % POOL_BYTES) % POOL_BYTES;
    if (bytes < 2 * POOL_BYTES + head || worker_threads() < 2) {
        fn(std::size_t{0}, bytes);
        return;
    }
    const std::size_t pieces = 1 + (bytes - head + POOL_BYTES - 1) / POOL_BYTES;
    parallel_for(pieces, [&](std::size_t q) {
        fn(q == 0 ? 0 : head + (q - 1) * POOL_BYTES, std::min(bytes, head + q * POOL_BYTES));
    });
}

}  // namespace

void zero_on_pool(void* p, std::size_t bytes) {
    auto* b = static_cast<unsigned char*>(p);
    over_byte_pieces(p, bytes, [&](std::size_t from, std::size_t to) { std::memset(b + from, 0, to - from); });
}

void copy_on_pool(void* to, const void* from, std::size_t bytes) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    over_byte_pieces(to, bytes, [&](std::size_t a, std::size_t b) { std::memcpy(t + a, f + a, b - a); });
}

}  // namespace vexlor_core
