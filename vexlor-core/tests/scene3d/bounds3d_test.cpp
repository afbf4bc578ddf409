// A pinned 3D frame is stored exactly as the host gave it, so the 3D pass has
// to cope with corners that are not finite, inverted or equal.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float BIG = std::numeric_limits<float>::max();

// One trace of every 3D kind, so each drawing path meets the pinned frame.
Plot every_kind() {
    Plot p;
    p.add_scatter3d({{0, 0, 0}, {1, 1, 1}, {-1, 0.5f, 0}}, {200, 60, 60}, 3.0f, std::nullopt);
    p.add_line3d({{0, 0, 0}, {1, -1, 0.5f}, {0.5f, 0.5f, -1}}, {60, 200, 60}, 4.0f, std::nullopt);
    p.add_mesh3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, {{{0, 1, 2}}}, {60, 60, 200}, std::nullopt, std::nullopt);
    p.add_surface3d({0, 1, 2}, {0, 1}, {0, 1, 0, 1, 2, 1}, {200, 200, 60}, std::nullopt, false, std::nullopt);
    p.add_graph3d({{0, 0, 0}, {1, 1, 0}}, {{255, 0, 0}, {0, 255, 0}}, {{0, 1}}, 2.0f, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt);
    return p;
}

std::size_t drawn_pixels(const Framebuffer& fb) {
    std::size_t n = 0;
    for (const auto d : fb.drawn()) n += d != 0;
    return n;
}

TEST(PinnedBounds3d, AnyCornersRenderWithoutFault) {
    struct Case {
        std::string name;
        P3 lo, hi;
        bool empty;  // nothing can be placed: every projected point is NaN
    };
    const Case cases[] = {
        {"nan corner", {NaN, 0, 0}, {1, 1, 1}, true},
        {"all nan", {NaN, NaN, NaN}, {NaN, NaN, NaN}, true},
        {"infinite hi", {0, 0, 0}, {INF, 1, 1}, true},
        {"infinite both ways", {-INF, -INF, -INF}, {INF, INF, INF}, true},
        {"inverted", {1, 1, 1}, {-1, -1, -1}, false},
        {"one axis inverted", {-1, 1, -1}, {1, -1, 1}, false},
        {"single point", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
        {"largest finite", {-BIG, -BIG, -BIG}, {BIG, BIG, BIG}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool box : {true, false}) {
            Plot p = every_kind();
            p.bounds = Bounds3d{c.lo, c.hi};
            p.show_box = box;
            const Framebuffer fb = vexlor_testing::render(p, 96, 64);
            ASSERT_EQ(fb.width(), 96u);
            ASSERT_EQ(fb.height(), 64u);
            if (c.empty) {
                EXPECT_EQ(drawn_pixels(fb), 0u);
            }
            // Node positions come from the same projection and stay well defined.
            EXPECT_EQ(project_nodes(p, frame_geometry(p, 96, 64)).size(), 5u);
            // A half-resolution frame takes the same path.
            EXPECT_EQ(vexlor_testing::render(p, 48, 32, 0.5).width(), 48u);
        }
    }
}

TEST(PinnedBounds3d, InvertedFrameStillDrawsTheData) {
    Plot p = every_kind();
    p.bounds = Bounds3d{{1, 1, 1}, {-1, -1, -1}};
    EXPECT_GT(drawn_pixels(vexlor_testing::render(p, 96, 64)), 0u);
}

}  // namespace
}  // namespace vexlor_core
