// Every coordinate a user gives keeps its own origin: bar heights (and the
// bars stacked on them), heatmap cells, 2D graph positions and pinned 3D
// frames far from zero are drawn and read where their values lie. Plots are
// built as the front ends build them: each list's origin chosen from its own
// values (choose_origin), stored as offsets from it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace vexlor_core {
namespace {

constexpr std::size_t W = 480, H = 320;

// A list of values as a front end stores it.
struct Stored {
    double origin = 0.0;
    std::vector<float> offsets;
};
Stored stored(const std::vector<double>& values) {
    Stored s;
    s.origin = choose_origin(values);
    for (const double v : values) s.offsets.push_back(offset_f32(v, s.origin));
    return s;
}

Framebuffer render(const Plot& p, std::size_t w = W, std::size_t h = H) {
    Framebuffer fb(w, h);
    render_at(p, fb, w, h, 1.0);
    return fb;
}

bool is(const Framebuffer& fb, std::int64_t x, std::int64_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(W) || y >= static_cast<std::int64_t>(H)) return false;
    return fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) &&
           fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) == c;
}

// ---- bars -------------------------------------------------------------------

constexpr Rgb SERIES[] = {{230, 20, 20}, {20, 200, 20}, {20, 40, 230}};

struct BarCase {
    const char* name;
    BarMode mode;
    Orientation orientation;
    std::vector<std::vector<double>> heights;  // per series, one per position 0, 1, 2, ...
    std::optional<Window> range;               // pinned range of the value axis
};

// Bars at positions 0 .. n-1 (one apart: half width 0.4), one series per
// list of heights, each counting from its own origins.
Plot bar_plot(const BarCase& c) {
    Plot p;
    p.barmode = c.mode;
    p.legend_visible = false;
    const bool vertical = c.orientation == Orientation::Vertical;
    for (std::size_t k = 0; k < c.heights.size(); ++k) {
        std::vector<double> xs(c.heights[k].size());
        std::iota(xs.begin(), xs.end(), 0.0);
        const Stored pos = stored(xs), val = stored(c.heights[k]);
        const Origin3 origin = vertical ? Origin3{pos.origin, val.origin, 0.0} : Origin3{val.origin, pos.origin, 0.0};
        p.add_bar2d_oriented(pos.offsets, val.offsets, SERIES[k], c.orientation, std::nullopt, YAxis::Y, origin);
    }
    if (c.range) (vertical ? p.y_range : p.x_range) = c.range;
    return p;
}

// The far end of bar j of series k: the value it reaches (the stacked sum
// for stacked bars, its height otherwise), and the centre of its position
// span (its slot for grouped bars).
struct BarEnd {
    double value;
    double centre;
};
BarEnd bar_end(const BarCase& c, std::size_t k, std::size_t j) {
    double value = c.heights[k][j];
    if (c.mode == BarMode::Stack)
        for (std::size_t i = 0; i < k; ++i) value += c.heights[i][j];
    double centre = static_cast<double>(j);
    if (c.mode == BarMode::Group) {
        const double n = static_cast<double>(c.heights.size()), slot = 0.8 / n;
        centre = static_cast<double>(j) - 0.4 + (static_cast<double>(k) + 0.5) * slot;
    }
    return {value, centre};
}

// Three meters over twelve days, stacked volumes near 5.154e9, ten sizes just
// above 4 GiB, prices in cents near 1.2e9, and the same kinds near zero.
std::vector<BarCase> bar_cases() {
    std::vector<double> a, b, c, stack_a, stack_b, gib, cents, small;
    for (int d = 0; d < 12; ++d) {
        a.push_back(1718000001.0 + 37.0 * d);
        b.push_back(1718000042.0 + 33.0 * d);
        c.push_back(1718000078.0 + 30.0 * d);
        stack_a.push_back(5.0e9 + 1000.0 * d + (d % 3) * 17.0);
        stack_b.push_back(1.54e8 + 300.0 * d);
        small.push_back(1.5 + 0.75 * d);
    }
    for (int i = 1; i <= 10; ++i) gib.push_back(4294967296.0 + 97.0 * i);
    for (const int v : {3, 11, 19, 27, 36, 44, 55}) cents.push_back(1.2e9 + v);
    return {
        {"near zero, grouped", BarMode::Group, Orientation::Vertical, {small, small}, std::nullopt},
        {"meters at 1.7e9, grouped, pinned",
         BarMode::Group,
         Orientation::Vertical,
         {a, b, c},
         Window{1717999800.0, 1718001200.0}},
        {"meters at 1.7e9, overlay, pinned",
         BarMode::Overlay,
         Orientation::Vertical,
         {a},
         Window{1717999800.0, 1718001200.0}},
        {"stacked near 5.154e9, pinned",
         BarMode::Stack,
         Orientation::Vertical,
         {stack_a, stack_b},
         Window{5.154e9 - 2000.0, 5.154e9 + 16000.0}},
        {"horizontal just above 4 GiB, pinned",
         BarMode::Overlay,
         Orientation::Horizontal,
         {gib},
         Window{4294967296.0, 4294968400.0}},
        {"cents at 1.2e9, pinned", BarMode::Overlay, Orientation::Vertical, {cents}, Window{1.2e9 - 5.0, 1.2e9 + 60.0}},
    };
}

// Each bar ends at the pixel its value maps to (mapped by hand from the ends
// of the range: the frame's rows or columns run linearly between the pixels
// of the range's ends), and a readout at an upright bar reads its value.
TEST(FarKinds, BarsEndAndReadWhereTheirValuesLie) {
    for (const BarCase& c : bar_cases()) {
        SCOPED_TRACE(c.name);
        Plot p = bar_plot(c);
        const FrameGeometry g = frame_geometry(p, W, H);
        const AxisMap& m = g.layout.map;
        const Bounds2d b = p.bounds_2d_in(std::nullopt);
        const bool vertical = c.orientation == Orientation::Vertical;
        const auto [lo, hi] = vertical ? b.y : b.x;
        const double p_lo = vertical ? m.y_px(lo) : m.x_px(lo), p_hi = vertical ? m.y_px(hi) : m.x_px(hi);
        const auto pixel_of = [&](double v) { return p_lo + (v - lo) / (hi - lo) * (p_hi - p_lo); };
        const Framebuffer fb = render(p);
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            for (std::size_t j = 0; j < c.heights[k].size(); ++j) {
                SCOPED_TRACE(testing::Message() << "series " << k << " bar " << j);
                const BarEnd e = bar_end(c, k, j);
                const double want = pixel_of(e.value);
                if (!(want > (vertical ? g.layout.y0 : g.layout.x0) + 1.0 &&
                      want < (vertical ? g.layout.y1 : g.layout.x1) - 1.0))
                    continue;  // its end lies outside the plot
                // Walk along the bar from beyond its end until it shows.
                const std::int64_t across = std::llround(vertical ? m.x_px(e.centre) : m.y_px(e.centre));
                std::optional<std::int64_t> end;
                if (vertical) {
                    for (std::int64_t y = g.layout.y0 + 1; y < g.layout.y1 && !end; ++y)
                        if (is(fb, across, y, SERIES[k])) end = y;
                } else {
                    for (std::int64_t x = g.layout.x1 - 1; x > g.layout.x0 && !end; --x)
                        if (is(fb, x, across, SERIES[k])) end = x;
                }
                ASSERT_TRUE(end.has_value());
                EXPECT_LE(std::fabs(static_cast<double>(*end) - want), 0.5 + 1e-6) << "value " << e.value;
            }
        }
        if (!vertical) continue;
        // The readout at each position reads every series' own height.
        for (std::size_t j = 0; j < c.heights[0].size(); ++j) {
            p.hover2d = static_cast<float>(m.x_px(static_cast<double>(j)));
            const auto ro = crosshair_readout(p, g.layout);
            ASSERT_TRUE(ro.has_value());
            ASSERT_EQ(ro->rows.size(), c.heights.size());
            // Every height is a whole number of hundredths: the text is its
            // shortest decimal form, as the same height near zero reads.
            for (std::size_t k = 0; k < c.heights.size(); ++k) {
                EXPECT_EQ(ro->rows[k].value, c.heights[k][j]);
                EXPECT_EQ(ro->rows[k].value_text, fmt::format("{}", c.heights[k][j]));
            }
        }
    }
}

// Bars from 0 with the range pinned on their tops, billions of pixels above
// the 0 they stand on: every bar above the range's low end is drawn, up to
// where its value lies.
TEST(FarKinds, BarsFarBelowAPinnedRangeAreStillDrawn) {
    for (const Orientation o : {Orientation::Vertical, Orientation::Horizontal}) {
        for (const BarMode mode : {BarMode::Overlay, BarMode::Group, BarMode::Stack}) {
            SCOPED_TRACE(testing::Message()
                         << "vertical " << (o == Orientation::Vertical) << " mode " << static_cast<int>(mode));
            std::vector<double> cents;
            for (int v = 3; v <= 55; v += 4) cents.push_back(1.2e9 + v);
            const BarCase c{"", mode, o, {cents}, Window{1.2e9 + 3.0, 1.2e9 + 55.0}};
            const Plot p = bar_plot(c);
            const Framebuffer fb = render(p);
            std::size_t drawn = 0;
            for (std::size_t y = 0; y < H; ++y)
                for (std::size_t x = 0; x < W; ++x)
                    drawn += is(fb, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), SERIES[0]);
            EXPECT_GT(drawn, 1000u);
        }
    }
}

// ---- heatmaps ------------------------------------------------------------------

// A heatmap of columns at epoch seconds draws as the same heatmap near zero.
Plot heatmap_plot(double x0, double step, std::size_t nx, double z0) {
    std::vector<double> xs, ys, zs;
    for (std::size_t i = 0; i < nx; ++i) xs.push_back(x0 + step * static_cast<double>(i));
    for (std::size_t j = 0; j < 8; ++j) ys.push_back(static_cast<double>(j));
    for (std::size_t j = 0; j < 8; ++j)
        for (std::size_t i = 0; i < nx; ++i) zs.push_back(z0 + static_cast<double>((i * 7 + j * 3) % 11));
    const Stored x = stored(xs), y = stored(ys), z = stored(zs);
    Plot p;
    p.legend_visible = false;
    p.show_axes = false;
    p.add_heatmap2d(x.offsets, y.offsets, z.offsets, Colormap::Viridis, std::nullopt, {x.origin, y.origin, z.origin});
    return p;
}

// A frame size whose pixels per second are no round number, so that no
// cell edge lies on a pixel's half, where the last bit of the mapping
// (which differs between any two ranges) decides the rounding.
constexpr std::size_t HW = 487, HH = 311;

// Distinct colours across the middle row of the plot: the cell columns drawn.
std::size_t bands_across(const Framebuffer& fb) {
    std::size_t bands = 0;
    std::optional<Rgb> last;
    for (std::size_t x = 0; x < HW; ++x) {
        if (!fb.is_drawn(x, HH / 2)) continue;
        const Rgb c = fb.pixel(x, HH / 2);
        if (!last || !(c == *last)) ++bands;
        last = c;
    }
    return bands;
}

TEST(FarKinds, HeatmapsFarFromZeroDrawAsTheSameHeatmapNearZero) {
    struct Case {
        const char* name;
        double step;
        std::size_t columns;
        double z0;
    };
    const Case cases[] = {
        {"one-minute columns", 60.0, 30, 0.0},
        {"ten-second columns", 10.0, 40, 0.0},
        {"cell values near 1.7e9", 60.0, 30, 1.7e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framebuffer far = render(heatmap_plot(1718000000.0, c.step, c.columns, c.z0), HW, HH);
        const Framebuffer near = render(heatmap_plot(0.0, c.step, c.columns, 0.0), HW, HH);
        EXPECT_EQ(bands_across(far), c.columns);
        std::size_t differ = 0;
        for (std::size_t y = 0; y < HH; ++y)
            for (std::size_t x = 0; x < HW; ++x)
                differ += far.is_drawn(x, y) != near.is_drawn(x, y) || !(far.pixel(x, y) == near.pixel(x, y));
        EXPECT_EQ(differ, 0u);
    }
}

TEST(FarKinds, AHeatmapsColourRangeReadsItsValues) {
    Plot p = heatmap_plot(0.0, 1.0, 4, 1.7e9 + 0.25);
    const auto range = p.heatmap_range(0);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, 1.7e9 + 0.25);
    EXPECT_EQ(range->second, 1.7e9 + 10.25);
}

// ---- 2D graphs ---------------------------------------------------------------

// Node centres of a graph at the given positions (in a plot of its own).
std::vector<P3> graph_nodes(const std::vector<double>& xs, const std::vector<double>& ys, bool routes) {
    const Stored x = stored(xs), y = stored(ys);
    std::vector<P2> pos;
    for (std::size_t i = 0; i < xs.size(); ++i) pos.push_back({x.offsets[i], y.offsets[i]});
    std::optional<std::pair<std::vector<P2>, std::vector<std::uint32_t>>> r;
    if (routes) {
        const double mx = (xs[0] + xs[1]) / 2.0, my = ys[0] + 0.0004;
        r.emplace(std::vector<P2>{{offset_f32(mx, x.origin), offset_f32(my, y.origin)}}, std::vector<std::uint32_t>{0});
    }
    Plot p;
    p.add_graph2d(pos, std::vector<std::string>(xs.size()), {}, {{0, 1}}, true, std::nullopt, std::nullopt,
                  std::move(r), std::nullopt, {x.origin, y.origin, 0.0});
    return project_nodes(p, frame_geometry(p, W, H));
}

TEST(FarKinds, GraphNodesAtGpsCoordinatesLieWhereTheSameGraphNearZeroPutsThem) {
    std::vector<double> lat, lon, lat0, lon0;
    for (int i = 0; i < 9; ++i) {
        const double dy = 0.0001 * ((i * 5) % 9), dx = 0.00013 * i;
        lat.push_back(52.5200094 + dy), lon.push_back(13.4049541 + dx);
        lat0.push_back(dy), lon0.push_back(dx);
    }
    for (const bool routes : {false, true}) {
        SCOPED_TRACE(routes ? "with a route" : "straight edges");
        const auto far = graph_nodes(lon, lat, routes), near = graph_nodes(lon0, lat0, routes);
        ASSERT_EQ(far.size(), near.size());
        for (std::size_t i = 0; i < far.size(); ++i) {
            EXPECT_NEAR(far[i][0], near[i][0], 0.05) << "node " << i;
            EXPECT_NEAR(far[i][1], near[i][1], 0.05) << "node " << i;
        }
    }
}

// A node dragged by a pixel delta moves as the same node of the same graph
// near zero does, and reports the value it now stands at.
TEST(FarKinds, ADraggedNodeFarFromZeroMovesAsTheSameNodeNearZero) {
    const auto dragged = [](double x0, double y0) {
        const Stored x = stored({x0, x0 + 0.0002, x0 + 0.0001}), y = stored({y0, y0 + 0.0001, y0 + 0.00025});
        Plot p;
        std::vector<P2> pos;
        for (std::size_t i = 0; i < 3; ++i) pos.push_back({x.offsets[i], y.offsets[i]});
        p.add_graph2d(pos, {"a", "b", "c"}, {}, {{0, 1}, {1, 2}}, true, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, {x.origin, y.origin, 0.0});
        const auto moved = drag_node(p, frame_geometry(p, W, H), 1, -20.0f, 10.0f);
        EXPECT_TRUE(moved.has_value());
        return std::pair{moved.value_or(std::pair{0.0f, 0.0f}), project_nodes(p, frame_geometry(p, W, H))};
    };
    const auto [far_at, far] = dragged(13.4049541, 52.5200094);
    const auto [near_at, near] = dragged(0.0, 0.0);
    ASSERT_EQ(far.size(), near.size());
    for (std::size_t i = 0; i < far.size(); ++i) {
        EXPECT_NEAR(far[i][0], near[i][0], 0.05) << "node " << i;
        EXPECT_NEAR(far[i][1], near[i][1], 0.05) << "node " << i;
    }
    EXPECT_NEAR(far_at.first, 13.4049541 + near_at.first, 2e-6);
    EXPECT_NEAR(far_at.second, 52.5200094 + near_at.second, 4e-6);
}

// ---- pinned 3D frames ---------------------------------------------------------

// Points of a room (or a box at 1.7e9) in a frame pinned around it project
// where the same points in the same frame moved near zero do.
std::vector<P3> pinned_nodes(std::array<double, 3> shift, double yaw) {
    std::vector<double> xs, ys, zs;
    for (int i = 0; i < 12; ++i) {
        xs.push_back(shift[0] + 0.7 * i);
        ys.push_back(shift[1] + 0.9 * ((i * 5) % 12));
        zs.push_back(shift[2] + 0.25 * (i % 4));
    }
    const Stored x = stored(xs), y = stored(ys), z = stored(zs);
    std::vector<P3> pts;
    for (std::size_t i = 0; i < xs.size(); ++i) pts.push_back({x.offsets[i], y.offsets[i], z.offsets[i]});
    Plot p;
    p.camera.yaw = yaw;
    p.add_scatter3d(pts, {200, 200, 200}, 2.0f, std::nullopt, {x.origin, y.origin, z.origin});
    p.pin_bounds({shift[0] - 0.5, shift[1] - 0.5, shift[2] - 0.5}, {shift[0] + 8.0, shift[1] + 11.0, shift[2] + 1.5});
    return project_nodes(p, frame_geometry(p, W, H));
}

TEST(FarKinds, PinnedFramesFarFromZeroDrawAsTheSameFrameNearZero) {
    struct Case {
        const char* name;
        std::array<double, 3> shift;
    };
    const Case cases[] = {
        {"a room in UTM metres", {389457.3, 5819634.8, 34.2}},
        {"epoch seconds", {1.7e9, 1.7e9 + 123.0, 1.7e9 - 55.0}},
        {"near zero", {2.0, 3.0, 1.0}},
    };
    for (const Case& c : cases) {
        for (const double yaw : {0.6, 2.1}) {
            SCOPED_TRACE(testing::Message() << c.name << " yaw " << yaw);
            const auto far = pinned_nodes(c.shift, yaw), near = pinned_nodes({0.0, 0.0, 0.0}, yaw);
            ASSERT_EQ(far.size(), near.size());
            for (std::size_t i = 0; i < far.size(); ++i) {
                EXPECT_NEAR(far[i][0], near[i][0], 0.5) << "point " << i;
                EXPECT_NEAR(far[i][1], near[i][1], 0.5) << "point " << i;
            }
        }
    }
}

// A frame pinned near zero keeps its corners' own f32 values, origin 0.
TEST(FarKinds, AFramePinnedNearZeroKeepsItsCorners) {
    Plot p;
    p.pin_bounds({-1.3, -0.4, 0.1}, {1.3, 3.6, 2.0});
    ASSERT_TRUE(p.bounds.has_value());
    EXPECT_EQ(p.bounds->first, (P3{-1.3f, -0.4f, 0.1f}));
    EXPECT_EQ(p.bounds->second, (P3{1.3f, 3.6f, 2.0f}));
    EXPECT_EQ(p.bounds_origin, (Origin3{0.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace vexlor_core
