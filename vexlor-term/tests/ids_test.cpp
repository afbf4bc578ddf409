#include "vexlor_term/ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using vexlor_term::ids::NEXT_IMAGE_ID;
using vexlor_term::ids::random_first_id;
using vexlor_term::ids::take_image_id;

// Puts the counter back as it was, whatever the test did to it.
class CounterGuard {
public:
    CounterGuard() : saved_(NEXT_IMAGE_ID.load()) {}
    ~CounterGuard() { NEXT_IMAGE_ID.store(saved_); }
    CounterGuard(const CounterGuard&) = delete;
    CounterGuard& operator=(const CounterGuard&) = delete;

private:
    std::uint32_t saved_;
};

TEST(TakeImageId, CountsUpAndStepsOverZero) {
    struct Case {
        const char* name;
        std::uint32_t next;
        std::uint32_t first, second;
    };
    const Case cases[] = {
        {"ordinary", 4242, 4242, 4243},
        {"across the top byte", 0x00FFFFFF, 0x00FFFFFF, 0x01000000},
        {"wraps past 0", 0xFFFFFFFF, 0xFFFFFFFF, 1},
        {"0 itself is never handed out", 0, 1, 2},
    };
    const CounterGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_IMAGE_ID.store(c.next);
        EXPECT_EQ(take_image_id(), c.first);
        EXPECT_EQ(take_image_id(), c.second);
    }
}

// Two processes must not start at the same id: the first id is drawn, not
// fixed. Many draws are all non-zero and practically all different (a
// repeat among 64 draws of 32 bits has odds of about one in ten million).
TEST(RandomFirstId, IsNeverZeroAndVaries) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t id = random_first_id();
        EXPECT_NE(id, 0u);
        seen.insert(id);
    }
    EXPECT_GE(seen.size(), 63u);
}

}  // namespace
