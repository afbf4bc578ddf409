// Byte work on big blocks spread over the worker pool. The first touch of a
// fresh page makes the kernel clear it, which on some virtual machines costs
// more than filling it: spread over every core, that costs a fraction of
// what it costs one thread.
//
// Blocks are cut into pieces of an eighth of a huge page, each ending on a
// multiple of its size; a block shorter than two pieces, or a pool of one
// thread, is done on the caller in one go.
#pragma once

#include <cstddef>

namespace vexlor_core {

// Bytes in a page as the kernel faults them in (the smallest page).
inline constexpr std::size_t PAGE_BYTES = 4096;

// Faults in the pages of [p, p + bytes) for writing, in pieces on the worker
// pool, by writing a zero byte into each page the block reaches (its first
// byte in the block, then one every PAGE_BYTES). For storage that is about
// to be overwritten: nothing else of it is written.
void fault_in_on_pool(void* p, std::size_t bytes);
// Copies `bytes` from `from` to `to` (the two apart) in pieces on the pool.
void copy_on_pool(void* to, const void* from, std::size_t bytes);

}  // namespace vexlor_core
