// Frame equality for tests of a fast or parallel path against its reference.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "vexlor_core/framebuffer.hpp"

namespace vexlor_core {

// Frames equal in every pixel's colour, depth (bit for bit) and drawn flag;
// the first few pixels that differ are named.
inline void expect_same_frame(const Framebuffer& got, const Framebuffer& want) {
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    std::size_t diff = 0;
    for (std::size_t y = 0; y < want.height(); ++y)
        for (std::size_t x = 0; x < want.width(); ++x) {
            const float a = got.depth_at(x, y), b = want.depth_at(x, y);
            if (got.pixel(x, y) != want.pixel(x, y) || got.is_drawn(x, y) != want.is_drawn(x, y) ||
                std::memcmp(&a, &b, sizeof a) != 0) {
                if (diff++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
            }
        }
    EXPECT_EQ(diff, 0u);
}

}  // namespace vexlor_core
