#include "vexlor_core/big_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// Copies go in pieces of an eighth of a huge page. A list's storage rarely
// starts on a huge page, so its first and last stretches lie on 4 KiB pages,
// which on some virtual machines cost as much as clearing them many times
// over: in small pieces every thread takes a share of those too.
constexpr std::size_t COPY_PIECE_BYTES = HUGE_PAGE_BYTES / 8;
static_assert(COPY_PIECE_BYTES % PAGE_BYTES == 0, "pieces start on a page once past the first");
// Pages are backed in pieces of a whole huge page: two threads that fault in
// one huge page at once would each have the kernel clear a page of its own
// (all but one thrown away).
constexpr std::size_t FAULT_PIECE_BYTES = HUGE_PAGE_BYTES;

// Runs fn(from, to) over the pieces of [0, bytes) of the block at `p` on the
// pool, each ending on a multiple of `piece` bytes in memory, or once over
// all of it when it is short or there is one thread.
template <class Fn>
void over_byte_pieces(const void* p, std::size_t bytes, std::size_t piece, const Fn& fn) {
    const std::size_t head = (piece - reinterpret_cast<std::uintptr_t>(p) % piece) % piece;
    if (bytes < 2 * piece + head || worker_threads() < 2) {
        fn(std::size_t{0}, bytes);
        return;
    }
    const std::size_t pieces = 1 + (bytes - head + piece - 1) / piece;
    parallel_for(pieces,
                 [&](std::size_t q) { fn(q == 0 ? 0 : head + (q - 1) * piece, std::min(bytes, head + q * piece)); });
}

// Backs the pages that [from, to) reaches for writing without writing to
// them; false where the kernel cannot (before Linux 5.14).
bool populate_for_write([[maybe_unused]] std::uintptr_t from, [[maybe_unused]] std::uintptr_t to) {
#ifdef MADV_POPULATE_WRITE
    // Whole pages: a page that holds any byte of the block is the caller's
    // to write, and backing it changes none of its bytes.
    const std::uintptr_t lo = from / PAGE_BYTES * PAGE_BYTES;
    const std::uintptr_t hi = (to + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES;
    return ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

}  // namespace

void fault_in_on_pool(void* p, std::size_t bytes) {
    // Less than a huge page costs its writer no more to fault in than this
    // would, on the same thread.
    if (bytes < FAULT_PIECE_BYTES) return;
    auto* b = static_cast<unsigned char*>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    over_byte_pieces(p, bytes, FAULT_PIECE_BYTES, [&](std::size_t from, std::size_t to) {
        if (from == to || populate_for_write(start + from, start + to)) return;
        // The piece's first byte, then the first byte of every later page it reaches.
        for (std::size_t i = from; i < to; i = (start + i) / PAGE_BYTES * PAGE_BYTES + PAGE_BYTES - start) b[i] = 0;
    });
}

void copy_on_pool(void* to, const void* from, std::size_t bytes) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    over_byte_pieces(to, bytes, COPY_PIECE_BYTES,
                     [&](std::size_t a, std::size_t b) { std::memcpy(t + a, f + a, b - a); });
}

}  // namespace vexlor_core
