#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "../src/tty_detail.hpp"

namespace {

using namespace std::chrono_literals;
using vexlor_tui::detail::poll_timeout_ms;

TEST(PollTimeout, RoundsTheTimeLeftUp) {
    // A wait shorter than a whole millisecond must still sleep: rounded
    // down, the end of every idle pass turned into poll(..., 0) in a loop.
    struct Case {
        const char* name;
        std::chrono::steady_clock::duration left;
        int expected;
    } cases[] = {
        {"passed long ago", -5s, 0},
        {"just passed", -1ns, 0},
        {"exactly now", 0ns, 0},
        {"one nanosecond left", 1ns, 1},
        {"0.4 ms left", 400us, 1},
        {"a whole millisecond", 1ms, 1},
        {"just over one", 1ms + 1ns, 2},
        {"a whole pass", 33ms, 33},
        {"a part of a pass", 32ms + 600us, 33},
        {"beyond int", std::chrono::hours(24 * 365 * 100), INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poll_timeout_ms(c.left), c.expected);
    }
}

}  // namespace
