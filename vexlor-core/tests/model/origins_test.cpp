// Value origins: a plot whose axes count from origins must show, read and
// move exactly like a plot of the same values stored as they are. Values
// that a 32-bit float holds exactly (2^22 + k / 2, 2^23 + k) are drawn both
// ways; everything that leaves the engine (pixels, ticks, labels, readouts,
// windows) must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace vexlor_core {
namespace {

constexpr double OX = 4194304.0;  // 2^22: x values 2^22 + i / 2 are floats
constexpr double OY = 8388608.0;  // 2^23: y values 2^23 + k are floats
constexpr std::size_t W = 480, H = 300;

struct Pair {
    Plot plain;   // values stored as they are (origin 0)
    Plot offset;  // the same values as offsets from OX and OY
};

// A line and a band over the same x, and a scatter on y2, both ways.
Pair pair_of(bool log) {
    Pair p;
    std::vector<float> xs, ys, lo, hi, y2, xo, yo, loo, hio, y2o;
    for (int i = 0; i <= 200; ++i) {
        const double x = OX + i * 0.5, y = OY + (i * 7) % 23, l = OY - 30 + i % 5, h = OY + 40 + i % 3;
        const double s = OY + 1000 + (i * 3) % 11;
        xs.push_back(static_cast<float>(x)), ys.push_back(static_cast<float>(y));
        lo.push_back(static_cast<float>(l)), hi.push_back(static_cast<float>(h)), y2.push_back(static_cast<float>(s));
        xo.push_back(static_cast<float>(x - OX)), yo.push_back(static_cast<float>(y - OY));
        loo.push_back(static_cast<float>(l - OY)), hio.push_back(static_cast<float>(h - OY));
        y2o.push_back(static_cast<float>(s - OY));
    }
    for (Plot* q : {&p.plain, &p.offset}) {
        q->x_log = log;
        q->y_log = log;
        q->range_slider = true;
    }
    p.plain.add_line2d(xs, ys, {230, 60, 120}, 2.0f, "line", YAxis::Y);
    p.plain.add_band2d(xs, lo, hi, {69, 200, 209}, "band", YAxis::Y);
    p.plain.add_scatter2d(xs, y2, {240, 161, 60}, 2.0f, "y2", YAxis::Y2);
    p.offset.rebase_origin(Axis2d::X, OX);
    p.offset.rebase_origin(Axis2d::Y, OY);
    p.offset.rebase_origin(Axis2d::Y2, OY);
    p.offset.add_line2d(xo, yo, {230, 60, 120}, 2.0f, "line", YAxis::Y);
    p.offset.add_band2d(xo, loo, hio, {69, 200, 209}, "band", YAxis::Y);
    p.offset.add_scatter2d(xo, y2o, {240, 161, 60}, 2.0f, "y2", YAxis::Y2);
    return p;
}

// Offsets from `origin` stand for the plain values.
void expect_values(const std::vector<double>& offsets, double origin, const std::vector<double>& plain) {
    ASSERT_EQ(offsets.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(with_origin(offsets[i], origin), plain[i], 1e-6 * std::fabs(plain[i]) + 1e-9) << i;
}

std::size_t differing_pixels(const Plot& a, const Plot& b) {
    Framebuffer fa(W, H), fb(W, H);
    render_at(a, fa, W, H, 1.0);
    render_at(b, fb, W, H, 1.0);
    std::size_t n = 0;
    for (std::size_t i = 0; i < fa.color().size(); ++i) n += fa.color()[i] == fb.color()[i] ? 0u : 1u;
    return n;
}

TEST(Origins, AChartCountingFromOriginsMatchesTheSameValuesStoredPlain) {
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log axes" : "linear axes");
        Pair p = pair_of(log);
        const Layout2d a = frame_geometry(p.plain, W, H).layout;
        const Layout2d b = frame_geometry(p.offset, W, H).layout;
        // Ticks lie at the same values and read the same.
        EXPECT_EQ(b.x_labels, a.x_labels);
        EXPECT_EQ(b.y_labels, a.y_labels);
        EXPECT_EQ(b.y2_labels, a.y2_labels);
        expect_values(b.x_ticks, OX, a.x_ticks);
        expect_values(b.y_ticks, OY, a.y_ticks);
        expect_values(b.y2_ticks, OY, a.y2_ticks);
        // Each value lands on the same pixel.
        for (int i = 0; i <= 200; i += 20) {
            EXPECT_NEAR(b.map.x_px(i * 0.5), a.map.x_px(OX + i * 0.5), 1e-6);
            EXPECT_NEAR(b.map.y_px(i % 23), a.map.y_px(OY + i % 23), 1e-6);
            EXPECT_NEAR(b.map_y2.y_px(1000 + i % 11), a.map_y2.y_px(OY + 1000 + i % 11), 1e-6);
            EXPECT_NEAR(b.slider->map.x_px(i * 0.5), a.slider->map.x_px(OX + i * 0.5), 1e-6);
        }
        EXPECT_NEAR(b.map.x_value(200.0) + OX, a.map.x_value(200.0), 1e-6 * OX);
        EXPECT_EQ(differing_pixels(p.plain, p.offset), 0u);

        // The readout reads the values.
        for (Plot* q : {&p.plain, &p.offset}) q->hover2d = 240.0f;
        const auto ra = crosshair_readout(p.plain, a), rb = crosshair_readout(p.offset, b);
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(rb->header, ra->header);
        ASSERT_EQ(rb->rows.size(), ra->rows.size());
        for (std::size_t k = 0; k < ra->rows.size(); ++k) EXPECT_EQ(rb->rows[k].value_text, ra->rows[k].value_text);
        EXPECT_EQ(differing_pixels(p.plain, p.offset), 0u);
    }
}

TEST(Origins, WindowGesturesMoveTheSameValues) {
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log x" : "linear x");
        Pair p = pair_of(log);
        const auto same_window = [&](const char* step) {
            SCOPED_TRACE(step);
            ASSERT_EQ(p.plain.x_window.has_value(), p.offset.x_window.has_value());
            if (!p.plain.x_window) return;
            EXPECT_NEAR(p.offset.x_window->first + OX, p.plain.x_window->first, 1e-6);
            EXPECT_NEAR(p.offset.x_window->second + OX, p.plain.x_window->second, 1e-6);
        };
        const auto both = [&](auto op) {
            EXPECT_EQ(op(p.offset, frame_geometry(p.offset, W, H)), op(p.plain, frame_geometry(p.plain, W, H)));
        };
        both([](Plot& q, const FrameGeometry& g) { return zoom_x_window(q, g, 200.0f, 3.0); });
        same_window("zoom");
        both([](Plot& q, const FrameGeometry& g) { return pan_x_window(q, g, -37.0f); });
        same_window("pan");
        both([](Plot& q, const FrameGeometry&) { return shift_x_window(q, 0.25); });
        same_window("shift");
        both([](Plot& q, const FrameGeometry& g) { return drag_x_window(q, g, SliderPart::Left, 11.0f); });
        same_window("drag");
        both([](Plot& q, const FrameGeometry& g) { return jump_x_window(q, g, 300.0f); });
        same_window("jump");
        both([](Plot& q, const FrameGeometry& g) {
            const auto s = hover2d_snap_px(q, g, 123.0f);
            return s ? with_origin(*s, q.x_origin()) : -1.0;
        });
        EXPECT_EQ(differing_pixels(p.plain, p.offset), 0u);
    }
}

// On a log axis what counts is the value an offset stands for: an offset
// below zero may stand for a positive value, and a positive offset for a
// value below zero.
TEST(Origins, LogAxesTestTheValues) {
    Plot p;
    p.x_log = true;
    p.rebase_origin(Axis2d::X, 1e9);
    // Values 1e9 - 500 .. 1e9 + 500 count; -1e9 (offset -2e9) does not.
    p.add_scatter2d({-500.0f, 500.0f, -2e9f}, {1.0f, 2.0f, 3.0f}, {1, 2, 3}, 1.0f, std::nullopt, YAxis::Y);
    const Bounds2d b = p.bounds_2d_in(std::nullopt);
    const double l0 = std::log10(1e9 - 500), l1 = std::log10(1e9 + 500), pad = 0.05 * (l1 - l0);
    EXPECT_NEAR(b.x.first, std::pow(10.0, l0 - pad) - 1e9, 1e-3);
    EXPECT_NEAR(b.x.second, std::pow(10.0, l1 + pad) - 1e9, 1e-3);
    EXPECT_NEAR(b.y.first, 1.0 - 0.05, 1e-12);  // y of the third point left out with its x
    // A negative origin: every offset here stands for a value below zero.
    Plot q;
    q.x_log = true;
    q.rebase_origin(Axis2d::X, -1e9);
    q.add_scatter2d({5.0f, 10.0f}, {1.0f, 2.0f}, {1, 2, 3}, 1.0f, std::nullopt, YAxis::Y);
    const Bounds2d c = q.bounds_2d_in(std::nullopt);
    EXPECT_EQ(c.x, (std::pair<double, double>{1.0 + 1e9, 10.0 + 1e9}));  // the default (1, 10), as offsets
}

TEST(Origins, RebasingMovesDataWindowAndRanges) {
    Plot p;
    p.rebase_origin(Axis2d::X, 1797290000.0);
    p.add_line2d({0.0f, 304.25f, 1048576.0f}, {1.0f, 2.0f, 3.0f}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y);
    p.add_histogram2d({10.0f, 20.0f}, Bins::with_count(2), {1, 2, 3}, std::nullopt, YAxis::Y2);
    p.x_window = Window{100.0, 200.0};
    p.x_range = Window{-10.0, 2e6};
    p.rebase_origin(Axis2d::X, 1797290000.0 + 1048576.0);
    EXPECT_EQ(p.x_origin(), 1797290000.0 + 1048576.0);
    const auto& xs = p.traces[0].as<Line2d>()->xs;
    EXPECT_EQ(xs, (std::vector<float>{-1048576.0f, -1048271.75f, 0.0f}));
    EXPECT_EQ(p.traces[1].as<Histogram2d>()->values, (std::vector<float>{-1048566.0f, -1048556.0f}));
    EXPECT_EQ(p.x_window, (Window{100.0 - 1048576.0, 200.0 - 1048576.0}));
    EXPECT_EQ(p.x_range, (Window{-10.0 - 1048576.0, 2e6 - 1048576.0}));
    // The cached extents and bins moved too.
    const auto& e = std::get<ExtentXy>(p.meta[0].extent);
    EXPECT_EQ(e.x, (Range{-1048576.0, 0.0}));
    EXPECT_EQ(p.meta[1].bins->lo, -1048566.0);
    // y counts from its own origin, untouched.
    EXPECT_EQ(p.y_origin(YAxis::Y), 0.0);
    EXPECT_EQ(p.traces[0].as<Line2d>()->ys, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// Bar heights, histogram counts, box positions, heatmap cells and 2D graph
// positions count from zero: their axes come back to origin 0 (the other
// series keep their values) and stay there.
TEST(Origins, ValuesCountingFromZeroHoldTheirAxesAtZero) {
    Plot p;
    p.rebase_origin(Axis2d::Y, 5e9);
    p.add_line2d({0.0f, 1.0f}, {0.0f, 128.0f}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y);
    EXPECT_TRUE(p.takes_origin(Axis2d::Y));
    p.add_bar2d_oriented({0.0f, 1.0f}, {3.0f, 4.0f}, {1, 2, 3}, Orientation::Vertical, std::nullopt, YAxis::Y);
    EXPECT_EQ(p.y_origin(YAxis::Y), 0.0);
    EXPECT_EQ(p.traces[0].as<Line2d>()->ys, (std::vector<float>{5e9f, static_cast<float>(5e9 + 128)}));
    EXPECT_FALSE(p.takes_origin(Axis2d::Y));
    EXPECT_TRUE(p.takes_origin(Axis2d::X));  // bar positions take one
    p.rebase_origin(Axis2d::Y, 5e9);
    EXPECT_EQ(p.y_origin(YAxis::Y), 0.0);
    EXPECT_EQ(p.origin_to_fix(Axis2d::Y, 5e9), 0.0);

    // Series with only the fields that matter set.
    const auto bars = [](Orientation o, YAxis a) {
        Bar2d b;
        b.orientation = o, b.axis = a;
        return Trace(b);
    };
    const auto boxes = [](Orientation o, YAxis a) {
        Box2d b;
        b.orientation = o, b.axis = a;
        return Trace(b);
    };
    Histogram2d hist;
    hist.axis = YAxis::Y3;
    struct Case {
        const char* name;
        Trace trace;
        unsigned axes;  // bit k: Axis2d k
    };
    const Case cases[] = {
        {"vertical bars: heights on y", bars(Orientation::Vertical, YAxis::Y), 0b0010},
        {"horizontal bars on y2: heights on x", bars(Orientation::Horizontal, YAxis::Y2), 0b0001},
        {"histogram on y3: counts on y3", hist, 0b1000},
        {"vertical boxes: positions on x", boxes(Orientation::Vertical, YAxis::Y), 0b0001},
        {"horizontal boxes on y2: positions on y2", boxes(Orientation::Horizontal, YAxis::Y2), 0b0100},
        {"heatmap", Heatmap2d{}, 0b0011},
        {"2D graph", Graph2d{}, 0b0011},
        {"line", Line2d{}, 0},
        {"3D scatter", Scatter3d{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zero_based_axes(c.trace), c.axes);
    }
}

TEST(Origins, NewestValuesOfTheListsOnAnAxis) {
    Plot p;
    p.rebase_origin(Axis2d::X, 1e9);
    const float nan = std::nanf("");
    p.add_line2d({1.0f, 2.0f, nan}, {5.0f, 6.0f, 7.0f}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y);
    p.add_band2d({3.0f}, {0.0f}, {1.0f}, {1, 2, 3}, std::nullopt, YAxis::Y2);
    p.add_bar2d_oriented({8.0f}, {9.0f}, {1, 2, 3}, Orientation::Vertical, std::nullopt, YAxis::Y3);
    p.add_line2d({}, {}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y);
    // NaN and empty lists skipped; bar positions counted, bar heights not.
    EXPECT_EQ(p.newest_values(Axis2d::X), (std::vector<double>{1e9 + 2, 1e9 + 3, 1e9 + 8}));
    EXPECT_EQ(p.newest_values(Axis2d::Y), (std::vector<double>{7.0}));
    EXPECT_EQ(p.newest_values(Axis2d::Y2), (std::vector<double>{0.0, 1.0}));  // a band's lo and hi
    EXPECT_TRUE(p.newest_values(Axis2d::Y3).empty());
}

TEST(Origins, WhatAFirstValueFixes) {
    Plot p;
    struct Case {
        const char* name;
        double v;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"small", 3.5, 0.0},
        {"far", 1797290000.4, 1797290000.0},
        {"NaN fixes nothing", std::nan(""), std::nullopt},
        {"past the f32 range fixes nothing", 1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.origin_to_fix(Axis2d::X, c.v), c.want);
    }
    p.rebase_origin(Axis2d::X, 7e9);
    EXPECT_EQ(p.origin_to_fix(Axis2d::X, 3.5), 7e9);  // once fixed, kept
    EXPECT_FALSE(p.origin_fixed(Axis2d::Y));
}

}  // namespace
}  // namespace vexlor_core
