// A small pool of worker threads shared by the whole process: frame
// compression, table parsing and stroke drawing split their work into
// numbered pieces and run them here.
//
// Shared state: the thread count (worker_threads / set_worker_threads) and
// the pool's job queue, both safe from any thread. A child forked after the
// pool has started forgets the parent's workers and runs on one thread (its
// calling thread) unless set_worker_threads asks for more there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vexlor_core {

// Most threads any count is capped at, asked for or not.
inline constexpr unsigned MAX_WORKER_THREADS = 64;
// Most threads the automatic count uses.
inline constexpr unsigned AUTO_WORKER_THREADS_MAX = 16;

// Values (samples, points, list entries) per piece of work where a loop over
// a long list is cut up for the pool: big enough that handing out a piece
// costs nothing next to it, small enough that a list of a few million values
// keeps every thread busy. Lists shorter than two pieces stay on the caller.
inline constexpr std::size_t POOL_PIECE = std::size_t{1} << 16;

// Threads that may run pieces at once, the caller included (1: everything
// runs on the calling thread, in order). Unless set_worker_threads chose it,
// the first call reads VEXLOR_THREADS once: a whole number from 1 sets the
// count (above MAX_WORKER_THREADS counts as MAX_WORKER_THREADS); 0, an empty
// value or anything that is not a whole number leaves it automatic, which is
// the cores this process may run on (its CPU mask), between 1 and
// AUTO_WORKER_THREADS_MAX.
unsigned worker_threads();

// Sets the thread count for embedders, overriding VEXLOR_THREADS: n as
// above, 0 for the automatic count. Meant for before the first parallel
// work; a later call takes effect from the next parallel_for (one already
// running keeps its threads), and a count lowered later leaves the extra
// workers asleep.
void set_worker_threads(unsigned n);

// Runs fn(0) .. fn(count - 1), each exactly once, and returns when all are
// done. The caller takes pieces too, so the call finishes even when every
// worker is busy (a nested call never deadlocks). With one thread, or one
// piece, everything runs on the caller in order. The first exception thrown
// by a piece is rethrown here after every piece has finished.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& fn);

// Runs fn(from, to) over [0, n) in consecutive ranges of `piece` values (the
// last one shorter) through parallel_for; on the caller in one call when
// there is a single range, and not at all when n is 0.
template <class Fn>
void parallel_ranges(std::size_t n, std::size_t piece, const Fn& fn) {
    const std::size_t pieces = (n + piece - 1) / piece;
    if (pieces < 2) {
        if (n > 0) fn(std::size_t{0}, n);
        return;
    }
    parallel_for(pieces, [&](std::size_t q) { fn(q * piece, std::min(n, (q + 1) * piece)); });
}

namespace detail {
// The thread count a VEXLOR_THREADS value gives by the rule above (null:
// the variable is unset).
unsigned threads_for_setting(const char* value);
}  // namespace detail

}  // namespace vexlor_core
