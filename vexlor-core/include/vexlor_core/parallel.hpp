// A small fixed pool of worker threads shared by the whole process: frame
// compression, table parsing and stroke drawing split their work into
// numbered pieces and run them here.
#pragma once

#include <cstddef>
#include <functional>

namespace vexlor_core {

// Threads that may run pieces at once, the caller included: the cores this
// process may run on (its CPU mask), between 1 and 16.
unsigned worker_threads();

// Runs fn(0) .. fn(count - 1), each exactly once, and returns when all are
// done. The caller takes pieces too, so the call finishes even when every
// worker is busy (a nested call never deadlocks). With one thread, or one
// piece, everything runs on the caller in order. The first exception thrown
// by a piece is rethrown here after every piece has finished.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& fn);

}  // namespace vexlor_core
