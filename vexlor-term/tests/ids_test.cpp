#include "vexlor_term/ids.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The counter is process-wide and other tests may have taken ids already
// (or the test may run repeatedly), so the first id is checked in a fresh
// process: the threadsafe death-test style runs the statement in a newly
// started copy of this program.
TEST(NextImageId, StartsAt4242AndCountsUp) {
    using vexlor_term::ids::NEXT_IMAGE_ID;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(NEXT_IMAGE_ID.fetch_add(1) == 4242u ? 0 : 1), ::testing::ExitedWithCode(0), "");

    const std::uint32_t a = NEXT_IMAGE_ID.fetch_add(1);
    const std::uint32_t b = NEXT_IMAGE_ID.fetch_add(1);
    EXPECT_EQ(b, a + 1u);
}

}  // namespace
