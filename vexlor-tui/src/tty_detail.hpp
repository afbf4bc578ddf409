// Helpers of the controlling-terminal backend that tests reach directly.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace vexlor_tui::detail {

// The timeout to hand poll() for `left` until a deadline, in whole
// milliseconds rounded up: a deadline 0.4 ms away sleeps 1 ms instead of
// polling with 0 over and over until it passes. 0 once the deadline has
// passed; at most INT_MAX.
inline int poll_timeout_ms(std::chrono::steady_clock::duration left) {
    if (left <= left.zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms, INT_MAX));
}

}  // namespace vexlor_tui::detail
