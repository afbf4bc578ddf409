// The process-wide Kitty image-id counter: the one mutable global that the
// system's parts share. The other state outside any owner is private to one
// module: each thread's reusable zlib stream in the protocol encoder (made on
// first use, ended when its thread ends), and the terminal layer's record of
// how to give the terminal back, which its signal handlers read. Frames and
// their pixel storage always belong to a caller.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexlor_term::ids {

// The next image id to hand out; the first is 4242. Take one with
// NEXT_IMAGE_ID.fetch_add(1), which returns the id and wraps at 2^32.
inline std::atomic<std::uint32_t> NEXT_IMAGE_ID{4242};

}  // namespace vexlor_term::ids
