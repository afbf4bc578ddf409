/*
 * Checks the pixel arithmetic behind a frame: where the centre of the pointer's cell lies in
 * pixels, and how big the image is for a cell region and scale.
 */
#include "vexlor_term/policy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vexlor_term::policy;

TEST(PixelGeometry, CentreOfThePointerCell) {
    struct Case {
        const char* name;
        std::uint16_t cols, rows, cell_w, cell_h, col, row;
        PixelGeometry want;
    } cases[] = {
        {"cell width 0 counts as 1", 80, 10, 0, 24, 10, 5, {80, 240, 10.5f, 132.0f, 24.0f}},
        {"both zero", 3, 2, 0, 0, 0, 0, {3, 2, 0.5f, 0.5f, 1.0f}},
        {"typical", 80, 24, 12, 24, 79, 23, {960, 576, 954.0f, 564.0f, 24.0f}},
        {"largest",
         65535,
         65535,
         65535,
         65535,
         65535,
         65535,
         {4294836225u, 4294836225u, 65535.5f * 65535.0f, 65535.5f * 65535.0f, 65535.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelGeometry g = pixel_geometry(c.cols, c.rows, c.cell_w, c.cell_h, c.col, c.row);
        EXPECT_EQ(g.px_w, c.want.px_w);
        EXPECT_EQ(g.px_h, c.want.px_h);
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        EXPECT_EQ(g.cell_h, c.want.cell_h);
    }
}

TEST(ScaledDims, ClampRoundAndFloor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::uint16_t cols, rows, cell_w, cell_h;
        double scale;
        std::size_t w, h;
        double s;
    } cases[] = {
        {"full size", 80, 20, 12, 24, 1.0, 960, 480, 1.0},
        {"half", 80, 20, 12, 24, 0.5, 480, 240, 0.5},
        {"half of 10 x 20 cells", 80, 24, 10, 20, 0.5, 400, 240, 0.5},
        {"above 1 draws full size", 80, 20, 12, 24, 2.0, 960, 480, 1.0},
        {"below 0.05 draws at 0.05", 80, 20, 12, 24, 0.01, 48, 24, 0.05},
        {"zero", 80, 20, 12, 24, 0.0, 48, 24, 0.05},
        {"negative", 80, 20, 12, 24, -1.0, 48, 24, 0.05},
        {"infinite", 80, 20, 12, 24, inf, 960, 480, 1.0},
        {"NaN draws full size", 80, 20, 12, 24, nan, 960, 480, 1.0},
        {"halves round away from zero", 3, 1, 1, 1, 0.5, 2, 1, 0.5},
        {"zero cell size counts as 1", 80, 20, 0, 0, 1.0, 80, 20, 1.0},
        {"no columns or rows still 1 pixel", 0, 0, 12, 24, 1.0, 1, 1, 1.0},
        {"largest region", 65535, 65535, 65535, 65535, 1.0, 4294836225u, 4294836225u, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaledDims d = scaled_dims(c.cols, c.rows, c.cell_w, c.cell_h, c.scale);
        EXPECT_EQ(d.w, c.w);
        EXPECT_EQ(d.h, c.h);
        EXPECT_EQ(d.scale, c.s);
    }
}

}  // namespace
