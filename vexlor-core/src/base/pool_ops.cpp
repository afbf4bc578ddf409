#include "vexlor_core/pool_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {

namespace {

// Pieces of an eighth of a huge page, each ending on a multiple of its size.
// A list's storage rarely starts on a huge page, so its first and last
// stretches fault in 4 KiB pages, which on some virtual machines cost as much
// as clearing them many times over: in small pieces every thread takes a
// share of those too, not one thread all of them.
constexpr std::size_t POOL_BYTES = HUGE_PAGE_BYTES / 8;
static_assert(POOL_BYTES % PAGE_BYTES == 0, "pieces start on a page once past the first");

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

void fault_in_on_pool(void* p, std::size_t bytes) {
    auto* b = static_cast<unsigned char*>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    over_byte_pieces(p, bytes, [&](std::size_t from, std::size_t to) {
        // The piece's first byte, then the first byte of every later page it reaches.
        for (std::size_t i = from; i < to; i = (start + i) / PAGE_BYTES * PAGE_BYTES + PAGE_BYTES - start) b[i] = 0;
    });
}

void copy_on_pool(void* to, const void* from, std::size_t bytes) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    over_byte_pieces(to, bytes, [&](std::size_t a, std::size_t b) { std::memcpy(t + a, f + a, b - a); });
}

}  // namespace vexlor_core
