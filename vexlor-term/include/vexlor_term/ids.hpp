// The process-wide Kitty image-id counter, the system's only mutable global.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexlor_term::ids {

// The next image id to hand out; the first is 4242. Take one with
// NEXT_IMAGE_ID.fetch_add(1), which returns the id and wraps at 2^32.
inline std::atomic<std::uint32_t> NEXT_IMAGE_ID{4242};

}  // namespace vexlor_term::ids
