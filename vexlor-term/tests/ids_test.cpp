#include "vexlor_term/ids.hpp"

#include <gtest/gtest.h>

namespace {

// Nothing else in this test program takes ids, so these are the process's first.
TEST(NextImageId, StartsAt4242AndCountsUp) {
    using vexlor_term::ids::NEXT_IMAGE_ID;
    EXPECT_EQ(NEXT_IMAGE_ID.fetch_add(1), 4242u);
    EXPECT_EQ(NEXT_IMAGE_ID.fetch_add(1), 4243u);
}

}  // namespace
