/*
 * Tests the Framebuffer rasteriser: how frames are built and exported, the write rule of depth and
 * clip, and each primitive (lines, discs, ellipses, filled rectangles, bands between two curves,
 * shaded triangles and marker shapes). Several tests check the fast drawing paths against plain
 * references written here: a per-sample line walk, a double-precision geometric oracle for marks,
 * and a whole-bounding-box triangle oracle. These run over seeded random inputs, so failures
 * repeat exactly. Results are compared as sets of drawn coordinates from drawn_pixels, or as whole
 * frames with expect_same_frame. The last group checks that storage reuse, reset, copy and move
 * leave frames clean, and that impossible sizes throw FatalError without touching the frame.
 */
#include "vexlor_core/framebuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "raster/same_frame.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Scans every row and column and keeps the coordinates of drawn pixels. The ordered set makes
// comparisons independent of draw order and lets tests check single pixels with count.
Pixels drawn_pixels(const Framebuffer& fb) {
    Pixels out;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x)
            if (fb.is_drawn(x, y)) out.insert({static_cast<int>(x), static_cast<int>(y)});
    return out;
}

constexpr Rgb RED{255, 0, 0};
constexpr Rgb BLUE{0, 0, 255};

// A 0 x 0 request becomes 1 x 1, and an undrawn pixel exports as four zero bytes, so its alpha of
// 0 leaves it transparent.
TEST(Framebuffer, NewClampsToOnePixelAndExportsTransparent) {
    Framebuffer fb(0, 0);
    EXPECT_EQ(fb.width(), 1u);
    EXPECT_EQ(fb.height(), 1u);
    EXPECT_EQ(fb.rgba(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// Only pixel (1, 0) is written, so only it gets alpha 255; the untouched pixel stays all zeros.
TEST(Framebuffer, RgbaMarksDrawnPixelsOpaque) {
    Framebuffer fb(2, 1);
    fb.put(1, 0, 0.0f, Rgb{1, 2, 3});
    EXPECT_EQ(fb.rgba(), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 255}));
}

TEST(Framebuffer, WriteRuleDepthAndClip) {
    Framebuffer fb(4, 4);
    fb.put(1, 1, 0.0f, RED);
    fb.put(1, 1, 0.0f, BLUE);  // equal depth: later wins
    EXPECT_EQ(fb.pixel(1, 1), BLUE);
    fb.put(1, 1, 1.0f, RED);  // farther: nothing
    EXPECT_EQ(fb.pixel(1, 1), BLUE);
    // A NaN depth fails the depth comparison, so the pixel stays undrawn.
    fb.put(2, 2, std::numeric_limits<float>::quiet_NaN(), RED);
    EXPECT_FALSE(fb.is_drawn(2, 2));
    // Clip bounds are inclusive: the 10..20 clip in RectFillIncludesBothCornersAndRespectsClip
    // gives 11 x 11 = 121 pixels. This clip therefore admits only pixel (0, 0), and (3, 3) is
    // rejected even at the nearer depth -1.
    fb.clip = ClipRect{0, 0, 0, 0};
    fb.put(3, 3, -1.0f, RED);
    EXPECT_FALSE(fb.is_drawn(3, 3));
}

TEST(Framebuffer, LineSamplesBothEnds) {
    Framebuffer fb(5, 3);
    // dx = 3 gives four samples at t = 0, 1/3, 2/3, 1. Their y values 0, 0.33, 0.67, 1 round to 0,
    // 0, 1, 1, which gives the four expected pixels.
    fb.line({0, 0, 0}, {3, 1, 0}, RED);
    EXPECT_EQ(drawn_pixels(fb), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    Framebuffer dot(5, 5);
    // A zero-length line still samples its endpoint: (2.2, 2.4) rounds to (2, 2).
    dot.line({2.2f, 2.4f, 0}, {2.2f, 2.4f, 0}, RED);
    EXPECT_EQ(drawn_pixels(dot), (Pixels{{2, 2}}));
}

// A full walk over every sample: the reference the clipped line must match.
void reference_line(Framebuffer& fb, std::array<float, 3> a, std::array<float, 3> b, Rgb c) {
    // Uses the same put as the fast path, so clipping and the depth test come from the frame
    // itself.
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    // The step count is the larger of |dx| and |dy|, rounded up and at least 1, so successive
    // samples are at most one pixel apart on each axis. For example, dx = 3.2 and dy = -1 give n =
    // 4 and five samples.
    const float n = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    // The bound is inclusive so both endpoints are written; depth runs linearly from a[2] to b[2]
    // with the same t as x and y.
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(n); ++i) {
        const float t = static_cast<float>(i) / n;
        fb.put(round_i32(a[0] + t * dx), round_i32(a[1] + t * dy), a[2] + t * (b[2] - a[2]), c);
    }
}

// Seed 7 makes every case repeatable. Odd k moves b's x far out, k divisible by 3 moves b's y far
// out, and every fourth case clips both frames alike.
TEST(Framebuffer, ClippedLineMatchesFullWalk) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> near(-80.0f, 180.0f);
    // Far endpoints lie up to 3e5 pixels outside the 97 x 61 frame, so the fast line must clip and
    // still hit exactly the samples of the full walk.
    std::uniform_real_distribution<float> far(-3e5f, 3e5f);
    for (int k = 0; k < 400; ++k) {
        std::array<float, 3> a{near(rng), near(rng), 0.0f};
        std::array<float, 3> b{k % 2 ? far(rng) : near(rng), k % 3 ? near(rng) : far(rng), 1.0f};
        Framebuffer fast(97, 61), slow(97, 61);
        if (k % 4 == 0) fast.clip = slow.clip = ClipRect{10, 5, 60, 40};
        fast.line(a, b, RED);
        reference_line(slow, a, b, RED);
        ASSERT_EQ(drawn_pixels(fast), drawn_pixels(slow)) << a[0] << "," << a[1] << " -> " << b[0] << "," << b[1];
    }
}

// A line running to x = 1e9 along row 5 must still cover all 100 columns. A line to infinity must
// draw nothing at all.
TEST(Framebuffer, FarOffLineStillDrawsItsVisiblePart) {
    Framebuffer fb(100, 10);
    fb.line({0.0f, 5.0f, 0.0f}, {1e9f, 5.0f, 0.0f}, RED);
    EXPECT_EQ(drawn_pixels(fb).size(), 100u);
    Framebuffer none(100, 10);
    none.line({0.0f, 5.0f, 0.0f}, {std::numeric_limits<float>::infinity(), 5.0f, 0.0f}, RED);
    EXPECT_TRUE(drawn_pixels(none).empty());
}

TEST(Framebuffer, DiscUsesPixelCentres) {
    struct Case {
        const char* name;
        float cx, cy, r;
        Pixels expected;
    };
    const Case cases[] = {
        {"tiny disc on a pixel centre", 5.5f, 5.5f, 0.3f, {{5, 5}}},
        {"tiny disc on a pixel corner", 5.0f, 5.0f, 0.3f, {}},
        {"radius one on a corner", 5.0f, 5.0f, 1.0f, {{4, 4}, {4, 5}, {5, 4}, {5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(10, 10);
        fb.disc(c.cx, c.cy, 0.0f, c.r, RED);
        EXPECT_EQ(drawn_pixels(fb), c.expected);
    }
}

// The expected pixels agree with (dx/4)^2 + (dy/1)^2 at pixel centres. Pixel (7, 9) has offset
// (-2.5, -0.5) and gives 0.64, inside; (6, 9) gives 1.02, outside; (10, 8) has dy = -1.5 and gives
// 2.27, outside.
TEST(Framebuffer, EllipseStretchesAlongItsRadii) {
    Framebuffer fb(20, 20);
    fb.ellipse(10.0f, 10.0f, 0.0f, 4.0f, 1.0f, RED);
    const auto px = drawn_pixels(fb);
    EXPECT_TRUE(px.count({7, 9}) && px.count({12, 10}));
    EXPECT_FALSE(px.count({6, 9}) || px.count({13, 10}));
    EXPECT_FALSE(px.count({10, 8}));
}

TEST(Framebuffer, RectFillIncludesBothCornersAndRespectsClip) {
    Framebuffer fb(40, 40);
    fb.clip = ClipRect{10, 10, 20, 20};
    // The corners come in reverse order (30, 30 to 0, 0) and both are included; the inclusive clip
    // 10..20 leaves 121 pixels.
    fb.rect_fill(30, 30, 0, 0, RED, 0.0f);
    EXPECT_EQ(drawn_pixels(fb).size(), 121u);
    Framebuffer col(5, 5);
    // Equal x corners make a one-column fill of all 5 rows.
    col.rect_fill(2, 0, 2, 4, RED, 0.0f);
    EXPECT_EQ(drawn_pixels(col).size(), 5u);
    Framebuffer huge(5, 5);
    // The full int32 range must not overflow; it simply covers the whole 5 x 5 frame.
    huge.rect_fill(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, RED, 0.0f);
    EXPECT_EQ(drawn_pixels(huge).size(), 25u);
}

TEST(Framebuffer, FillBetweenSkipsNonFinitePairs) {
    Framebuffer one(10, 10);
    const BandSample single[] = {{1, 1, 5}};
    // A single sample forms no pair, so the band is empty.
    one.fill_between(single, RED, 0.0f);
    EXPECT_TRUE(drawn_pixels(one).empty());

    Framebuffer fb(10, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN in the third sample makes both pairs that use it non-finite, so only the pair
    // spanning x 0..4 and the pair from 6 to 9 are judged by their own values.
    const BandSample s[] = {{0, 2, 4}, {4, 4, 2}, {6, nan, 1}, {9, 1, 1}};
    fb.fill_between(s, RED, 0.0f);
    const auto px = drawn_pixels(fb);
    // Column 0: t = 0.125 between (2,4) and (4,2): rows 2..4.
    EXPECT_TRUE(px.count({0, 2}) && px.count({0, 4}));
    EXPECT_FALSE(px.count({0, 5}));
    // Columns 5..8 belong only to pairs touching the NaN sample.
    EXPECT_FALSE(px.count({7, 1}));
}

// Passing b and c swapped reverses the winding, and both orders must cover the same pixels. With
// all vertices RED, the blended colour must come back as exactly 255 red.
TEST(Framebuffer, TriangleWindingDoesNotMatterAndColoursTruncate) {
    Framebuffer cw(12, 12), ccw(12, 12);
    const ShadedVertex a{1, 1, 0, RED}, b{10, 2, 0, RED}, c{4, 10, 0, RED};
    cw.tri_shaded(a, b, c);
    ccw.tri_shaded(a, c, b);
    EXPECT_EQ(drawn_pixels(cw), drawn_pixels(ccw));
    EXPECT_FALSE(drawn_pixels(cw).empty());
    for (const auto& [x, y] : drawn_pixels(cw))
        EXPECT_EQ(cw.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), RED);

    // Colours that interpolate to a non-integer are truncated, not rounded.
    Framebuffer g(4, 4);
    const Rgb lo{0, 0, 0}, hi{255, 255, 255};
    g.tri_shaded({0, 0, 0, lo}, {4, 0, 0, hi}, {0, 4, 0, lo});
    // Pixel (1, 0): centre (1.5, 0.5): weight of the bright vertex 0.375 -> 95.625.
    EXPECT_EQ(g.pixel(1, 0).r, 95);

    Framebuffer deg(4, 4);
    // Three collinear vertices enclose no area, so nothing is drawn.
    deg.tri_shaded({0, 0, 0, RED}, {1, 1, 0, RED}, {2, 2, 0, RED});
    EXPECT_TRUE(drawn_pixels(deg).empty());
}

// Marks are centred on a pixel centre, so each offset is an exact distance from the mark's centre.
// For example, the size-4 disc holds (4, 0) at distance 4 but not (3, 3) at about 4.24.
TEST(Framebuffer, MarkShapes) {
    struct Case {
        Shape shape;
        float size;
        std::vector<std::pair<int, int>> inside;
        std::vector<std::pair<int, int>> outside;
    };
    // Marks centred on pixel (20, 20)'s centre; offsets are pixels from it.
    const Case cases[] = {
        {Shape::Disc, 4.0f, {{0, 0}, {4, 0}}, {{5, 0}, {3, 3}}},
        {Shape::Ring, 6.0f, {{0, 0}, {6, 0}, {0, -5}}, {{3, 0}, {7, 0}}},
        {Shape::Square, 3.0f, {{3, 3}, {-3, -3}}, {{4, 0}}},
        {Shape::Triangle, 5.0f, {{0, -5}, {5, 4}}, {{0, -7}, {0, 5}, {5, -3}}},
        {Shape::Diamond, 5.0f, {{6, 0}, {3, 3}}, {{4, 4}}},
        {Shape::DiamondOpen, 5.0f, {{6, 0}, {3, 3}}, {{0, 0}, {1, 1}}},
        {Shape::Dot, 5.0f, {{4, 0}}, {{5, 0}}},
        {Shape::Star, 5.0f, {{0, -6}, {3, 0}}, {{0, 6}, {4, -4}}},
    };
    for (const auto& c : cases) {
        // keyword_of names the shape in failure traces.
        SCOPED_TRACE(std::string(keyword_of(c.shape)));
        Framebuffer fb(41, 41);
        fb.mark(20.5f, 20.5f, 0.0f, c.size, c.shape, RED);
        for (auto [dx, dy] : c.inside)
            EXPECT_TRUE(fb.is_drawn(static_cast<std::size_t>(20 + dx), static_cast<std::size_t>(20 + dy)))
                << dx << "," << dy;
        for (auto [dx, dy] : c.outside)
            EXPECT_FALSE(fb.is_drawn(static_cast<std::size_t>(20 + dx), static_cast<std::size_t>(20 + dy)))
                << dx << "," << dy;
    }
}

// At size 0.5 the ring's stroke max(0.3 × 0.5, 1) = 1 exceeds its radius (see reference_inside),
// so its inner radius is 0 and it must match a disc of radius 0.5.
TEST(Framebuffer, SmallRingIsAFilledDisc) {
    Framebuffer ring(10, 10), disc(10, 10);
    ring.mark(5.0f, 5.0f, 0.0f, 0.5f, Shape::Ring, RED);
    disc.disc(5.0f, 5.0f, 0.0f, 0.5f, RED);
    EXPECT_EQ(drawn_pixels(ring), drawn_pixels(disc));
}

// A NaN centre, an infinite radius or a NaN vertex must each be rejected, leaving the frame empty.
TEST(Framebuffer, NonFiniteShapesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Framebuffer fb(8, 8);
    fb.disc(nan, 2, 0, 2, RED);
    fb.mark(2, nan, 0, 2, Shape::Disc, RED);
    fb.ellipse(2, 2, 0, std::numeric_limits<float>::infinity(), 1, RED);
    fb.tri_shaded({nan, 0, 0, RED}, {4, 0, 0, RED}, {0, 4, 0, RED});
    EXPECT_TRUE(drawn_pixels(fb).empty());
}

}  // namespace
}  // namespace vexlor_core

namespace vexlor_core {
namespace {

// A reference for marks from the shapes' geometry rather than their inside
// tests: discs by their radius, the other shapes as polygons (the star by its
// ten corners), in double. A pixel centre within EDGE of an outline is not
// judged: there only the exact f32 arithmetic decides, and the worked values
// of MarksIncludeTheirEdges pin it.
constexpr double EDGE = 1e-3;

struct Point {
    double x, y;
};
using Outline = std::vector<Point>;
// Inside, outside, or too near an outline to say.
using Verdict = std::optional<bool>;

// Three-valued OR: any definite true wins; the result is false only when both are false, and
// unknown otherwise.
Verdict either(Verdict a, Verdict b) {
    if (a == true || b == true) return true;
    if (a == false && b == false) return false;
    return std::nullopt;
}
// Three-valued AND: any definite false wins; the result is true only when both are true.
Verdict both(Verdict a, Verdict b) {
    if (a == false || b == false) return false;
    if (a == true && b == true) return true;
    return std::nullopt;
}
Verdict negate(Verdict a) { return a ? Verdict(!*a) : std::nullopt; }

// Compares the distance from the mark's centre with r; within EDGE of the circle the verdict is
// unknown. For example, r = 5 and p = (3, 4) give d = 5 exactly and are left to
// MarksIncludeTheirEdges.
Verdict within_circle(Point p, double r) {
    const double d = std::hypot(p.x, p.y);
    if (std::fabs(d - r) < EDGE) return std::nullopt;
    return d < r;
}

// Returns the smallest distance from p to any edge. j trails i and starts at the last corner, so
// the closing edge is included. u projects p onto the edge and is clamped to the segment's ends.
double distance_to_outline(Point p, const Outline& outline) {
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point a = outline[j], b = outline[i];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double u = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.x - a.x - u * ex, p.y - a.y - u * ey));
    }
    return nearest;
}

// Even-odd crossings of a ray to the right.
Verdict within_outline(Point p, const Outline& outline) {
    // Points near an edge are set aside first, so the crossing count never decides a boundary
    // case.
    if (distance_to_outline(p, outline) < EDGE) return std::nullopt;
    bool inside = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point a = outline[j], b = outline[i];
        // An edge counts when it straddles the horizontal through p and crosses it to the right of
        // p. The strict > on both ends counts a corner shared by two edges only once.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

// Corners at distance r on the axes, listed up, right, down, left.
Outline diamond(double r) { return {{0, -r}, {r, 0}, {0, r}, {-r, 0}}; }

// A five-pointed star, one tip straight up (y grows downwards): corners every
// 36 degrees, alternately at the outer and the inner radius.
Outline star(double outer, double inner) {
    Outline corners;
    for (int k = 0; k < 10; ++k) {
        // Angles step by 36 degrees from straight up. x = r sin a and y = -r cos a put k = 0 at
        // (0, -outer), the top tip.
        const double a = k * std::numbers::pi / 5.0, r = k % 2 == 0 ? outer : inner;
        corners.push_back({r * std::sin(a), -r * std::cos(a)});
    }
    return corners;
}

// Expected membership of offset p for a mark of size s. Disc has radius s and dot 0.8s; the
// square's half side is s. The triangle's apex is 1.2s up, its base 0.9s down and its half width
// 1.1s there. The diamond reaches 1.3s, and the star has 1.3s tips, 0.65s inner corners and a
// filled 0.65s core.
Verdict reference_inside(Shape shape, Point p, double s) {
    // For s = 5 the stroke is 1.5, so the ring's inner edge is 3.5 (the "5 - 1.5" case). Below
    // about s = 3.33 the stroke stays at one pixel.
    const double t = std::max(0.3 * s, 1.0);  // the stroke of the ring and the open diamond
    switch (shape) {
        case Shape::Disc:
            return within_circle(p, s);
        case Shape::Dot:
            return within_circle(p, 0.8 * s);
        case Shape::Ring:
            // An annulus between radius s and s - t, joined with a centre dot of radius 0.38s.
            return either(both(within_circle(p, s), negate(within_circle(p, std::max(s - t, 0.0)))),
                          within_circle(p, 0.38 * s));
        case Shape::Square:
            return within_outline(p, {{-s, -s}, {s, -s}, {s, s}, {-s, s}});
        case Shape::Triangle:
            return within_outline(p, {{0, -1.2 * s}, {1.1 * s, 0.9 * s}, {-1.1 * s, 0.9 * s}});
        case Shape::Diamond:
            return within_outline(p, diamond(1.3 * s));
        case Shape::DiamondOpen: {
            // The diamond's outline, t wide inwards.
            const double from_edge = distance_to_outline(p, diamond(1.3 * s));
            // Hollow where the distance to the outline reaches t. For s = 5 the outline has |x| +
            // |y| = 6.5, and distance 1.5 is reached at |x| + |y| = 6.5 - 1.5 × sqrt 2 ≈ 4.38, the
            // figure in the open diamond case.
            const Verdict near_edge = std::fabs(from_edge - t) < EDGE ? std::nullopt : Verdict(from_edge < t);
            return both(within_outline(p, diamond(1.3 * s)), near_edge);
        }
        case Shape::Star:
            return either(within_circle(p, 0.65 * s), within_outline(p, star(1.3 * s, 0.65 * s)));
    }
    return std::nullopt;
}

// Checks 400 random marks of size 0.2 to 20, some centred off the 40 x 40 frame, pixel by pixel
// against reference_inside.
TEST(Framebuffer, MarksMatchTheirGeometry) {
    const Shape shapes[] = {Shape::Disc,    Shape::Ring,        Shape::Square, Shape::Triangle,
                            Shape::Diamond, Shape::DiamondOpen, Shape::Dot,    Shape::Star};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-5.0f, 45.0f), size(0.2f, 20.0f);
    std::size_t judged = 0, unjudged = 0;
    for (int k = 0; k < 400; ++k) {
        const Shape shape = shapes[k % 8];
        const float cx = pos(rng), cy = pos(rng), s0 = size(rng);
        Framebuffer fb(40, 40);
        fb.mark(cx, cy, 0.0f, s0, shape, RED);
        // Sizes below 0.5 are judged as 0.5.
        const double s = std::max(s0, 0.5f);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // The offset from the mark's centre to this pixel's centre.
                const Verdict inside = reference_inside(shape, {x + 0.5 - cx, y + 0.5 - cy}, s);
                if (!inside) {
                    ++unjudged;
                    continue;
                }
                ++judged;
                ASSERT_EQ(fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), *inside)
                    << keyword_of(shape) << " at " << cx << "," << cy << " size " << s0 << ": pixel " << x << "," << y;
            }
    }
    // Requires fewer than one undecided pixel per 10,000 judged ones.
    EXPECT_LT(unjudged * 10000, judged);  // the band left to the worked values is thin
}

// Worked values: pixel centres exactly on the edges of marks, where the f32
// arithmetic is exact (3-4-5 distances, 1.3f * 5 = 6.5, 1.2f * 10 = 12,
// (9 + 12) * 1.1f * 10 / 21 = 11); edges are inside. Offsets are from the
// centre to pixel centres.
TEST(Framebuffer, MarksIncludeTheirEdges) {
    struct Case {
        const char* name;
        Shape shape;
        float cx, cy, s;
        std::vector<Point> inside, outside;
    };
    // Centres at y = 20.0 put pixel centres at half offsets. For example, the diamond's (6, 0.5)
    // has |x| + |y| = 6.5, exactly on the edge at 1.3 × 5.
    const Case cases[] = {
        {"disc, radius 5",
         Shape::Disc,
         20.5f,
         20.5f,
         5.0f,
         {{3, 4}, {-4, 3}, {-3, -4}, {4, -3}, {0, -5}, {5, 0}},
         {{4, 4}, {-4, -4}, {0, 6}, {-6, 0}}},
        {"dot, 0.8 x 6.25 = 5", Shape::Dot, 20.5f, 20.5f, 6.25f, {{3, 4}, {-4, -3}, {0, 5}}, {{4, 4}, {0, -6}}},
        {"ring, outer edge and centre dot",
         Shape::Ring,
         20.5f,
         20.5f,
         5.0f,
         {{3, 4}, {0, 0}, {1, 1}},
         {{2, 2}, {0, 3}, {4, 4}}},
        {"ring, inner edge 5 - 1.5", Shape::Ring, 20.5f, 20.0f, 5.0f, {{0, 3.5}, {0, -3.5}}, {{0, 2.5}, {0, 5.5}}},
        {"square", Shape::Square, 20.5f, 20.5f, 3.0f, {{3, 3}, {-3, -3}, {3, -3}, {0, 3}}, {{4, 0}, {0, -4}, {4, 4}}},
        {"diamond, 1.3 x 5 = 6.5",
         Shape::Diamond,
         20.5f,
         20.0f,
         5.0f,
         {{6, 0.5}, {3, 3.5}, {-2, -4.5}, {0, 6.5}},
         {{7, 0.5}, {4, 3.5}, {0, 7.5}}},
        {"open diamond: the outer edge, hollow within 4.38",
         Shape::DiamondOpen,
         20.5f,
         20.0f,
         5.0f,
         {{6, 0.5}, {4, 0.5}, {2, 2.5}, {-3, -3.5}},
         {{7, 0.5}, {3, 0.5}, {0, 0.5}, {-1, -2.5}}},
        {"triangle: apex 12 up, base 9 down and 11 either side",
         Shape::Triangle,
         20.5f,
         20.5f,
         10.0f,
         {{0, -12}, {11, 9}, {-11, 9}, {0, 9}},
         {{0, -13}, {1, -12}, {12, 9}, {-12, 9}, {0, 10}}},
        {"star: tip up to 13, inner corners at 6.5",
         Shape::Star,
         20.5f,
         20.5f,
         10.0f,
         {{0, -12}, {0, 6}, {-6, 0}},
         {{0, -14}, {0, 7}, {9, -9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clips ending at every column put each edge pixel in every lane of
        // a row run four pixels at a time, and in the run's tail.
        for (std::int32_t right = 20; right <= 40; ++right) {
            SCOPED_TRACE(right);
            Framebuffer fb(41, 41);
            fb.clip = ClipRect{0, 0, right, 40};
            fb.mark(c.cx, c.cy, 0.0f, c.s, c.shape, RED);
            const auto check = [&](Point p, bool inside) {
                // Turns an offset back into a pixel index: centre plus offset minus half a pixel,
                // e.g. 20.5 + 3 - 0.5 = 23.
                const auto x = static_cast<std::int32_t>(c.cx + p.x - 0.5);
                const auto y = static_cast<std::size_t>(c.cy + p.y - 0.5);
                // Columns right of the clip are never drawn, so they are not checked.
                if (x > right) return;
                EXPECT_EQ(fb.is_drawn(static_cast<std::size_t>(x), y), inside) << p.x << "," << p.y;
            };
            for (const Point p : c.inside) check(p, true);
            for (const Point p : c.outside) check(p, false);
        }
    }
}

// Independent oracle for shaded triangles: every pixel of the bounding box
// cut to the frame and clip, tested and shaded with the formulas as plainly as
// they read, under the frame's write rule.
void oracle_triangle(Framebuffer& fb, const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) {
    // Twice the signed area; its sign follows the winding. Dividing by it makes all weights
    // non-negative inside for either order of vertices.
    const float area = (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
    // A non-finite vertex, or an area under 1e-6 in size, draws nothing.
    if (!std::isfinite(a.x + a.y + b.x + b.y + c.x + c.y) || std::fabs(area) < 1e-6f) return;
    // Blends one channel with the weights. The 1/1024 added before trunc_channel keeps float error
    // from turning an equal vertex colour like 255 into 254.
    const auto chan = [](float w0, float w1, float w2, std::uint8_t p, std::uint8_t q, std::uint8_t r) {
        return trunc_channel(w0 * static_cast<float>(p) + w1 * static_cast<float>(q) + w2 * static_cast<float>(r) +
                             1.0f / 1024.0f);
    };
    // The bounding box is widened outwards to whole pixels. Its low ends are held at -1 before the
    // integer cast, so far-off negative vertices still give a valid start.
    const double x_lo = std::floor(std::min({a.x, b.x, c.x})), x_hi = std::ceil(std::max({a.x, b.x, c.x}));
    const double y_lo = std::floor(std::min({a.y, b.y, c.y})), y_hi = std::ceil(std::max({a.y, b.y, c.y}));
    for (std::int64_t y = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::max(y_lo, -1.0)));
         y < static_cast<std::int64_t>(fb.height()) && static_cast<double>(y) <= y_hi; ++y)
        for (std::int64_t x = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::max(x_lo, -1.0)));
             x < static_cast<std::int64_t>(fb.width()) && static_cast<double>(x) <= x_hi; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Each weight is the sub-area opposite its vertex over the whole area; w2 is the rest,
            // so the three sum to one.
            const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const float w2 = 1.0f - w0 - w1;
            // The negated form also rejects NaN weights; pixels exactly on an edge (weight 0) are
            // kept.
            if (!(w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f)) continue;
            // Depth and colour use the same weights and go through put, so the frame's depth test
            // and clip apply as they do for the fast path.
            fb.put(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w0 * a.z + w1 * b.z + w2 * c.z,
                   Rgb{chan(w0, w1, w2, a.color.r, b.color.r, c.color.r),
                       chan(w0, w1, w2, a.color.g, b.color.g, c.color.g),
                       chan(w0, w1, w2, a.color.b, b.color.b, c.color.b)});
        }
}

// Triangles test only the columns of each row that their edges leave open;
// whatever the shape (slivers whose edges all but touch, near-degenerate
// areas, far-off and huge vertices, every winding), they must take exactly
// the pixels, depths and colours of the whole-box test.
TEST(Framebuffer, TrianglesMatchTheWholeBoxOracle) {
    // Seed 17 makes every case repeatable. k % 10 cycles through the ten shape families named in
    // kinds.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(-40.0f, 240.0f), z(-1.0f, 1.0f), tiny(-1e-3f, 1e-3f);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto colour = [&] {
        return Rgb{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                   static_cast<std::uint8_t>(byte(rng))};
    };
    const char* kinds[] = {"any",       "sliver",    "needle",    "far vertex",      "huge vertex",
                           "one pixel", "flat edge", "grid-tied", "near-degenerate", "wide flat"};
    for (int k = 0; k < 2000; ++k) {
        const int kind = k % 10;
        SCOPED_TRACE(std::string(kinds[kind]) + " #" + std::to_string(k));
        ShadedVertex a{pos(rng), pos(rng), z(rng), colour()}, b{pos(rng), pos(rng), z(rng), colour()},
            c{pos(rng), pos(rng), z(rng), colour()};
        switch (kind) {
            case 1:  // all three on a line but for a hair
                c.x = b.x + (b.x - a.x) * 0.37f + tiny(rng), c.y = b.y + (b.y - a.y) * 0.37f + tiny(rng);
                break;
            case 2:
                // Needle: spans 150 pixels across but less than one pixel tall.
                b = {a.x + 150.0f, a.y + 0.7f, b.z, b.color}, c = {a.x + 149.0f, a.y + 0.2f, c.z, c.color};
                break;
            case 3:
                // Far vertex: one corner is pushed hundreds of thousands of pixels off the frame.
                a.x *= 3e5f, a.y *= -2e4f;
                break;
            case 4:
                // Huge vertex: coordinates near 1e19 lie far outside any int32 range.
                a.x = 1e19f, b.y = -1e18f;
                break;
            case 5:
                // One pixel: the whole triangle fits inside a single pixel's extent.
                b = {a.x + 0.6f, a.y + 0.1f, b.z, b.color}, c = {a.x + 0.2f, a.y + 0.9f, c.z, c.color};
                break;
            case 6:
                // Flat edge: a and b share a row, giving a horizontal edge.
                b.y = a.y;
                break;
            case 7:  // edges through pixel centres
                a.x = std::floor(a.x) + 0.5f, b.x = a.x, c.y = std::floor(c.y) + 0.5f, b.y = c.y;
                break;
            case 8:
                // Near-degenerate: edges a thousandth of a pixel long, with an area near the
                // oracle's 1e-6 cutoff.
                b = {a.x + 1e-3f, a.y + 2e-3f, b.z, b.color}, c = {a.x + 2e-3f, a.y + 1e-3f + 1e-6f, c.z, c.color};
                break;
            case 9:
                // Wide flat: 700 pixels wide and only hundredths of a pixel tall.
                b = {a.x + 400.0f, a.y + 0.01f, b.z, b.color}, c = {a.x - 300.0f, a.y - 0.02f, c.z, c.color};
                break;
            default:
                break;
        }
        Framebuffer got(200, 150), want(200, 150);
        // Every third case clips both frames alike.
        if (k % 3 == 1) got.clip = want.clip = ClipRect{7, 5, 180, 131};
        // A triangle drawn over an earlier one meets its depths too.
        const ShadedVertex under[3] = {{0, 0, 0.0f, RED}, {200, 10, 0.0f, BLUE}, {90, 150, 0.0f, RED}};
        got.tri_shaded(under[0], under[1], under[2]);
        oracle_triangle(want, under[0], under[1], under[2]);
        got.tri_shaded(a, b, c);
        oracle_triangle(want, a, b, c);
        // Compares the two frames in full.
        expect_same_frame(got, want);
        // Stops at the first failing case so one fault does not flood the output.
        if (HasFailure()) return;
    }
}

// Endpoints at ±1e30 along row 4 span far more steps than any integer holds, yet all 50 visible
// pixels must be drawn.
TEST(Framebuffer, AbsurdlyLongLineDrawsItsVisiblePart) {
    Framebuffer fb(50, 10);
    fb.line({-1e30f, 4.0f, 0.0f}, {1e30f, 4.0f, 0.0f}, RED);
    EXPECT_EQ(drawn_pixels(fb).size(), 50u);
}

}  // namespace
}  // namespace vexlor_core

namespace vexlor_core {
namespace {

// Dropped frames hand their storage to the next one: a new frame must still
// start black, at depth +inf and with nothing drawn, whatever came before.
TEST(Framebuffer, ReusedStorageStartsClean) {
    // Sizes shrink, grow and repeat. Each new frame follows a fully drawn 80 x 60 frame that is
    // destroyed at the end of the inner block.
    for (auto [w, h] : {std::pair<std::size_t, std::size_t>{64, 48}, {32, 16}, {80, 60}, {64, 48}}) {
        {
            Framebuffer dirty(80, 60);
            dirty.rect_fill(0, 0, 79, 59, RED, -5.0f);
        }
        Framebuffer fb(w, h);
        ASSERT_EQ(fb.color().size(), w * h);
        for (std::size_t i = 0; i < w * h; ++i) {
            ASSERT_EQ(fb.color()[i], (Rgb{0, 0, 0}));
            ASSERT_EQ(fb.depth()[i], std::numeric_limits<float>::infinity());
            ASSERT_EQ(fb.drawn()[i], 0);
        }
    }
    Framebuffer a(10, 10);
    a.put(1, 1, 0.0f, RED);
    // A moved-to frame keeps the pixels drawn before the move.
    Framebuffer b = std::move(a);
    EXPECT_TRUE(b.is_drawn(1, 1));
}

// A frame whose storage cannot be counted in bytes would get too little of
// it, and every write would land outside: such sizes go to the fatal path,
// and a frame asked to take one stays as it was.
TEST(Framebuffer, SizesBeyondAnyByteCountAreFatal) {
    // 2^32 x 2^32 pixels already overflow a 64-bit size_t.
    constexpr std::size_t BIG = std::size_t{1} << 32;
    struct Case {
        const char* name;
        std::size_t w, h;
        const char* message;
    };
    const Case cases[] = {
        {"2^32 x 2^32", BIG, BIG, "a frame of 4294967296 x 4294967296 pixels does not fit in memory"},
        {"2^61 x 1", std::size_t{1} << 61, 1, "a frame of 2305843009213693952 x 1 pixels does not fit in memory"},
        {"largest x 2", SIZE_MAX, 2, "a frame of 18446744073709551615 x 2 pixels does not fit in memory"},
        {"1 x largest", 0, SIZE_MAX, "a frame of 0 x 18446744073709551615 pixels does not fit in memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor must throw FatalError with exactly this message; reaching ADD_FAILURE
        // means it built a frame.
        try {
            Framebuffer fb(c.w, c.h);
            ADD_FAILURE() << "made a frame of " << fb.width() << " x " << fb.height();
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        Framebuffer kept(3, 2);
        kept.put(2, 1, 0.0f, RED);
        // A failing reset must leave the earlier size and pixels in place.
        EXPECT_THROW(kept.reset(c.w, c.h), FatalError);
        EXPECT_EQ(kept.width(), 3u);
        EXPECT_EQ(kept.height(), 2u);
        EXPECT_EQ(kept.pixel(2, 1), RED);
    }
}

// A reset frame is clean at every size, whether it grows or shrinks its
// storage, and whether big frames are cleared on the worker threads or on
// the caller; copies hold the same pixels.
TEST(Framebuffer, ResetFramesStartClean) {
    // Sizes grow and shrink the storage, and 1024 x 600 comes back after a larger frame.
    const std::pair<std::size_t, std::size_t> sizes[] = {{1024, 600}, {300, 200}, {1600, 1000}, {1024, 600}, {7, 3}};
    const unsigned before = worker_threads();
    // One thread and four threads, so both of the clearing paths named above are run.
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        set_worker_threads(threads);
        Framebuffer fb(10, 10);
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(w);
            // A clip is set before each reset, and the reset frame must have none.
            fb.clip = ClipRect{1, 1, 5, 5};
            fb.reset(w, h);
            ASSERT_EQ(fb.width(), w);
            ASSERT_EQ(fb.height(), h);
            EXPECT_FALSE(fb.clip.has_value());
            ASSERT_EQ(fb.color().size(), w * h);
            for (std::size_t i = 0; i < w * h; ++i) {
                ASSERT_EQ(fb.color()[i], (Rgb{0, 0, 0}));
                ASSERT_EQ(fb.depth()[i], std::numeric_limits<float>::infinity());
                ASSERT_EQ(fb.drawn()[i], 0);
            }
            // Fills the whole frame at depth -1 so the copies carry real content.
            fb.rect_fill(0, 0, static_cast<std::int32_t>(w) - 1, static_cast<std::int32_t>(h) - 1, BLUE, -1.0f);
            const Framebuffer copy = fb;
            EXPECT_EQ(copy.rgba(), fb.rgba());
            Framebuffer assigned(1700, 1000);  // room to spare: reused
            // A stale pixel at depth -9 that assignment from copy must overwrite.
            assigned.put(3, 2, -9.0f, RED);
            assigned = copy;
            EXPECT_EQ(assigned.width(), w);
            EXPECT_EQ(assigned.height(), h);
            EXPECT_EQ(assigned.rgba(), fb.rgba());
            // The copied depth of the last pixel proves depths are copied along with colours.
            EXPECT_EQ(assigned.depth_at(w - 1, h - 1), -1.0f);
        }
    }
    // Restores the global worker count for later tests.
    set_worker_threads(before);
}

}  // namespace
}  // namespace vexlor_core
