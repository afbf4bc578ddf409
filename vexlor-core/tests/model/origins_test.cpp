// Value origins: a series that counts from origins must show, read and
// move exactly like the same values stored as they are. Values that a
// 32-bit float holds exactly (2^22 + k / 2, 2^23 + k) are drawn both ways;
// everything that leaves the engine (pixels, ticks, labels, readouts,
// windows) must agree. Then: series of very different magnitudes side by
// side, and values appended to a growing series.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_core/scene3d.hpp"
#include "vexlor_core/ticks.hpp"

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
    p.offset.add_line2d(xo, yo, {230, 60, 120}, 2.0f, "line", YAxis::Y, {OX, OY, 0.0});
    p.offset.add_band2d(xo, loo, hio, {69, 200, 209}, "band", YAxis::Y, {OX, OY, 0.0});
    p.offset.add_scatter2d(xo, y2o, {240, 161, 60}, 2.0f, "y2", YAxis::Y2, {OX, OY, 0.0});
    return p;
}

std::size_t differing_pixels(const Plot& a, const Plot& b, std::size_t w = W, std::size_t h = H) {
    Framebuffer fa(w, h), fb(w, h);
    render_at(a, fa, w, h, 1.0);
    render_at(b, fb, w, h, 1.0);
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
        EXPECT_EQ(b.x_ticks, a.x_ticks);
        EXPECT_EQ(b.y_ticks, a.y_ticks);
        EXPECT_EQ(b.y2_ticks, a.y2_ticks);
        // Each value lands on the same pixel through the series' own map.
        const AxisMap m = b.map.for_origins(OX, OY), m2 = b.map_y2.for_origins(OX, OY);
        const AxisMap ms = b.slider->map.for_origins(OX, OY);
        for (int i = 0; i <= 200; i += 20) {
            EXPECT_NEAR(m.x_px(i * 0.5), a.map.x_px(OX + i * 0.5), 1e-6);
            EXPECT_NEAR(m.y_px(i % 23), a.map.y_px(OY + i % 23), 1e-6);
            EXPECT_NEAR(m2.y_px(1000 + i % 11), a.map_y2.y_px(OY + 1000 + i % 11), 1e-6);
            EXPECT_NEAR(ms.x_px(i * 0.5), a.slider->map.x_px(OX + i * 0.5), 1e-6);
        }
        EXPECT_NEAR(m.x_value(200.0) + OX, a.map.x_value(200.0), 1e-6 * OX);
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
            EXPECT_NEAR(p.offset.x_window->first, p.plain.x_window->first, 1e-6);
            EXPECT_NEAR(p.offset.x_window->second, p.plain.x_window->second, 1e-6);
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
        both([](Plot& q, const FrameGeometry& g) { return hover2d_snap_px(q, g, 123.0f).value_or(-1.0); });
        EXPECT_EQ(differing_pixels(p.plain, p.offset), 0u);
    }
}

// On a log axis what counts is the value an offset stands for: an offset
// below zero may stand for a positive value, and a positive offset for a
// value below zero.
TEST(Origins, LogAxesTestTheValues) {
    Plot p;
    p.x_log = true;
    // Values 1e9 - 500 .. 1e9 + 500 count; -1e9 (offset -2e9) does not.
    p.add_scatter2d({-500.0f, 500.0f, -2e9f}, {1.0f, 2.0f, 3.0f}, {1, 2, 3}, 1.0f, std::nullopt, YAxis::Y,
                    {1e9, 0.0, 0.0});
    const Bounds2d b = p.bounds_2d_in(std::nullopt);
    const double l0 = std::log10(1e9 - 500), l1 = std::log10(1e9 + 500), pad = 0.05 * (l1 - l0);
    EXPECT_NEAR(b.x.first, std::pow(10.0, l0 - pad), 1e-3);
    EXPECT_NEAR(b.x.second, std::pow(10.0, l1 + pad), 1e-3);
    EXPECT_NEAR(b.y.first, 1.0 - 0.05, 1e-12);  // y of the third point left out with its x
    // A negative origin: every offset here stands for a value below zero.
    Plot q;
    q.x_log = true;
    q.add_scatter2d({5.0f, 10.0f}, {1.0f, 2.0f}, {1, 2, 3}, 1.0f, std::nullopt, YAxis::Y, {-1e9, 0.0, 0.0});
    EXPECT_EQ(q.bounds_2d_in(std::nullopt).x, (std::pair<double, double>{1.0, 10.0}));  // the default
}

TEST(Origins, RebasingASeriesKeepsItsValues) {
    Plot p;
    p.add_line2d({0.0f, 304.25f, 1048576.0f}, {1.0f, 2.0f, 3.0f}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y,
                 {1797290000.0, 0.0, 0.0});
    p.add_histogram2d({10.0f, 20.0f}, Bins::with_count(2), {1, 2, 3}, std::nullopt, YAxis::Y2,
                      {1797290000.0, 5.0, 0.0});
    EXPECT_EQ(p.traces[1].origin, (Origin3{1797290000.0, 0.0, 0.0}));  // counts count from zero
    const Bounds2d before = p.bounds_2d_in(std::nullopt);
    p.rebase_series(0, {1797290000.0 + 1048576.0, 0.0, 0.0});
    p.rebase_series(1, {1797290000.0 + 1048576.0, 0.0, 0.0});
    EXPECT_EQ(p.traces[0].x_origin(), 1797290000.0 + 1048576.0);
    EXPECT_EQ(p.traces[0].as<Line2d>()->xs, (std::vector<float>{-1048576.0f, -1048271.75f, 0.0f}));
    EXPECT_EQ(p.traces[1].as<Histogram2d>()->values, (std::vector<float>{-1048566.0f, -1048556.0f}));
    // The cached extents and bins moved too: the chart's ranges are the same values.
    EXPECT_EQ(std::get<ExtentXy>(p.meta[0].extent).x, (Range{-1048576.0, 0.0}));
    EXPECT_EQ(p.meta[1].bins->lo, -1048566.0);
    const Bounds2d after = p.bounds_2d_in(std::nullopt);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    // y counts from its own origin, untouched.
    EXPECT_EQ(p.traces[0].y_origin(), 0.0);
    EXPECT_EQ(p.traces[0].as<Line2d>()->ys, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// The axes on which each kind keeps an origin; the builders zero the rest.
// Each kind keeps origins on the axes its coordinates lie on; coordinates
// that count from zero whatever their axis (histogram counts, box
// positions) keep origin 0 there.
TEST(Origins, EachKindKeepsOriginsWhereItsCoordinatesLie) {
    const auto bars = [](Orientation o) {
        Bar2d b;
        b.orientation = o;
        return Trace(b);
    };
    const auto boxes = [](Orientation o) {
        Box2d b;
        b.orientation = o;
        return Trace(b);
    };
    struct Case {
        const char* name;
        Trace trace;
        unsigned axes;  // bit 0 x, bit 1 y, bit 2 z
    };
    const Case cases[] = {
        {"vertical bars: positions on x, heights on y", bars(Orientation::Vertical), 0b011},
        {"horizontal bars: positions on y, heights on x", bars(Orientation::Horizontal), 0b011},
        {"vertical boxes: samples on y", boxes(Orientation::Vertical), 0b010},
        {"horizontal boxes: samples on x", boxes(Orientation::Horizontal), 0b001},
        {"histogram: values on x", Histogram2d{}, 0b001},
        {"heatmap: cell centres and values", Heatmap2d{}, 0b111},
        {"2D graph", Graph2d{}, 0b011},
        {"line", Line2d{}, 0b011},
        {"band", Band2d{}, 0b011},
        {"3D scatter", Scatter3d{}, 0b111},
        {"surface", Surface3d{}, 0b111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.trace.origin_axes(), c.axes);
        Plot p;
        Trace t = c.trace;
        t.origin = {3e9, 4e9, 5e9};
        p.push_trace(t);
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_EQ(p.traces[0].origin[a], (c.axes >> a & 1u) ? 3e9 + 1e9 * static_cast<double>(a) : 0.0);
    }
}

// A large series does not take a small one's precision: a counter near
// 1.7e9 and a queue length 0..39 on the same y axis are both drawn and read
// at their values.
TEST(Origins, SeriesOfDifferentMagnitudesKeepTheirOwnPrecision) {
    Plot p;
    std::vector<float> xs, counter, queue;
    for (int i = 0; i < 40; ++i) {
        xs.push_back(static_cast<float>(i));
        counter.push_back(static_cast<float>(i * 3));  // 1.7e9 + 3i as offsets from 1.7e9
        queue.push_back(static_cast<float>(i));
    }
    p.add_line2d(xs, counter, {1, 2, 3}, 2.0f, "counter", YAxis::Y, {0.0, 1.7e9, 0.0});
    p.add_line2d(xs, queue, {4, 5, 6}, 2.0f, "queue", YAxis::Y);
    p.y_range = Window{-5.0, 45.0};
    const FrameGeometry g = frame_geometry(p, W, H);
    const AxisMap m = g.layout.map;
    // The queue's value 35 at x = 35 reads 35 and is drawn where 35 is.
    p.hover2d = static_cast<float>(m.x_px(35.0));
    const auto ro = crosshair_readout(p, g.layout);
    ASSERT_TRUE(ro.has_value());
    EXPECT_EQ(ro->snapped, 35.0);
    bool found = false;
    for (const ReadoutRow& r : ro->rows) {
        if (r.label != "queue") continue;
        found = true;
        EXPECT_EQ(r.value, 35.0);
        EXPECT_EQ(r.value_text, "35");
    }
    EXPECT_TRUE(found);
    const AxisMap mq = m.for_origins(p.traces[1].x_origin(), p.traces[1].y_origin());
    EXPECT_NEAR(mq.y_px(35.0), m.y_px(35.0), 1e-9);
}

// Bars of series counting from different origins stack where their
// positions are the same value.
TEST(Origins, StackedBarsMeetByValue) {
    Plot p;
    p.barmode = BarMode::Stack;
    p.add_bar2d_oriented({0.0f, 1.0f}, {2.0f, 3.0f}, {1, 2, 3}, Orientation::Vertical, std::nullopt, YAxis::Y,
                         {1e9, 0.0, 0.0});
    p.add_bar2d_oriented({-1.0f, 0.0f}, {5.0f, 7.0f}, {1, 2, 3}, Orientation::Vertical, std::nullopt, YAxis::Y,
                         {1e9 + 1, 0.0, 0.0});
    // The second series' bar at 1e9 + 1 stands on the first series' 3.
    const auto g = p.bar_geometry(1, 0.0f, 7.0, 0.4);
    EXPECT_EQ(g[2], 3.0);
    EXPECT_EQ(g[3], 10.0);
    EXPECT_EQ(p.bounds_2d_in(std::nullopt).y, (std::pair<double, double>{-0.5, 10.5}));
}

// A readout row finds the sample at the snapped x in a series that stores
// the same value from another origin, one f32 step apart included.
TEST(Origins, ReadoutRowsMatchTheSameValueAcrossOrigins) {
    Plot p;
    // 55.3 as an offset from 0 and from 56: the two roundings fall apart.
    const float a = 55.3f, b = static_cast<float>(55.3 - 56.0);
    ASSERT_NE(static_cast<double>(a), 56.0 + static_cast<double>(b));
    p.add_scatter2d({50.0f, a, 60.0f}, {1.0f, 2.0f, 3.0f}, {1, 2, 3}, 1.0f, "a", YAxis::Y);
    p.add_scatter2d({-6.0f, b, 4.0f}, {4.0f, 5.0f, 6.0f}, {4, 5, 6}, 1.0f, "b", YAxis::Y, {56.0, 0.0, 0.0});
    const FrameGeometry g = frame_geometry(p, W, H);
    p.hover2d = static_cast<float>(g.layout.map.x_px(55.3));
    const auto ro = crosshair_readout(p, g.layout);
    ASSERT_TRUE(ro.has_value());
    ASSERT_EQ(ro->rows.size(), 2u);
    EXPECT_EQ(ro->rows[0].value_text, "2");
    EXPECT_EQ(ro->rows[1].value_text, "5");
}

// A readout of a series far from zero for its spread shows the digits its
// values need (to seven significant digits of the spread); a series that
// counts from zero keeps the short form.
TEST(Origins, ReadoutsShowTheDigitsASeriesFarFromZeroNeeds) {
    std::vector<double> values;
    std::vector<float> xs;
    for (int i = 0; i < 100; ++i) {
        values.push_back(1e6 + 0.05 * std::sin(i / 10.0));
        xs.push_back(static_cast<float>(i));
    }
    const double o = choose_origin(values);
    ASSERT_NE(o, 0.0);
    std::vector<float> ys(values.size());
    offsets_f32(values, o, ys);
    Plot p;
    p.add_line2d(xs, ys, {1, 2, 3}, 2.0f, "far", YAxis::Y, {0.0, o, 0.0});
    p.add_line2d(xs, std::vector<float>(xs.size(), 0.5f), {4, 5, 6}, 2.0f, "near", YAxis::Y2);
    const FrameGeometry g = frame_geometry(p, W, H);
    for (const int i : {3, 17, 42}) {
        SCOPED_TRACE(i);
        p.hover2d = static_cast<float>(g.layout.map.x_px(i));
        const auto ro = crosshair_readout(p, g.layout);
        ASSERT_TRUE(ro.has_value());
        ASSERT_EQ(ro->rows.size(), 2u);
        EXPECT_NEAR(std::stod(ro->rows[0].value_text), values[static_cast<std::size_t>(i)], 0.1 * 1e-7);
        EXPECT_EQ(ro->rows[1].value_text, "0.5");
    }
    EXPECT_EQ(format_value_to(1000000.0499833, 1e-8), "1000000.0499833");
    EXPECT_EQ(format_value_to(101234.55, 1e-6), "101234.55");
    EXPECT_EQ(format_value_to(537.2, 2.0), "537");
}

// ---- a growing series ---------------------------------------------------------

// The values a series' x (or y) offsets stand for.
std::vector<double> values_of(const Plot& p, std::size_t h, bool y = false) {
    const auto* l = p.traces[h].as<Line2d>();
    const auto& v = y ? l->ys : l->xs;
    std::vector<double> out;
    for (const float f : v) out.push_back(with_origin(f, p.traces[h].origin[y ? 1 : 0]));
    return out;
}

// A line of n samples appended in batches of `batch` through extend_xy_f64.
struct Stream {
    Plot plot;
    std::size_t handle = 0;
    std::size_t moves = 0;  // times the x origin moved
    Stream() { handle = plot.add_line2d({}, {}, {1, 2, 3}, 2.0f, std::nullopt, YAxis::Y); }
    void add(std::span<const double> xs, std::span<const double> ys, bool group) {
        const double before = plot.traces[handle].x_origin();
        ASSERT_TRUE(plot.extend_xy_f64(handle, xs, ys, group).has_value());
        moves += plot.traces[handle].x_origin() != before ? 1u : 0u;
    }
};

TEST(Origins, AStreamResumingAfterAGapIsStoredPreciselyFromTheStart) {
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group ? "one call of values" : "rows one at a time");
        Stream s;
        std::vector<double> xs;
        for (int i = 0; i < 2000; ++i) xs.push_back(1.7e12 + i * 10.0);            // epoch ms, 10 ms apart
        for (int i = 0; i < 40; ++i) xs.push_back(1.7e12 + 86400000.0 + i * 1.0);  // a day later, 1 ms apart
        const std::vector<double> ys(xs.size(), 1.0);
        s.add(std::span(xs).first(2000), std::span(ys).first(2000), group);
        if (group) {
            s.add(std::span(xs).subspan(2000), std::span(ys).subspan(2000), true);
        } else {
            for (std::size_t i = 2000; i < xs.size(); ++i)
                s.add(std::span(xs).subspan(i, 1), std::span(ys).subspan(i, 1), false);
            // Rows one at a time move the origin once the recent values lie far:
            // more rows at the new place.
            std::vector<double> more, ones;
            for (int i = 40; i < 300; ++i) more.push_back(1.7e12 + 86400000.0 + i * 1.0), ones.push_back(1.0);
            for (std::size_t i = 0; i < more.size(); ++i)
                s.add(std::span(more).subspan(i, 1), std::span(ones).subspan(i, 1), false);
            xs.insert(xs.end(), more.begin(), more.end());
        }
        const std::vector<double> got = values_of(s.plot, s.handle);
        // The rows after the gap are exact (1 ms apart, all distinct).
        for (std::size_t i = 2000; i < xs.size(); ++i) EXPECT_EQ(got[i], xs[i]) << i;
        // The rows before it keep about seven significant digits of the whole span.
        for (std::size_t i = 0; i < 2000; ++i) EXPECT_NEAR(got[i], xs[i], 86400000.0 * 1e-7) << i;
        EXPECT_LE(s.moves, 2u);
    }
}

TEST(Origins, AStrayValueMovesNothingAndCostsOnlyItself) {
    Stream s;
    std::vector<double> xs;
    for (int i = 0; i < 3000; ++i) xs.push_back(i == 1500 ? 0.0 : 1700000000.0 + i * 0.01);
    const std::vector<double> ys(xs.size(), 0.5);
    for (std::size_t i = 0; i < xs.size(); ++i) s.add(std::span(xs).subspan(i, 1), std::span(ys).subspan(i, 1), false);
    EXPECT_LE(s.moves, 1u);  // the first rows choose it; the stray moves nothing
    const std::vector<double> got = values_of(s.plot, s.handle);
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (i != 1500) {
            EXPECT_NEAR(got[i], xs[i], 1e-4) << i;
        }
    EXPECT_NEAR(got[1500], 0.0, 256.0);  // coarse: it lies far from the rest
}

TEST(Origins, AnAlternatingStreamNeverMovesTheOrigin) {
    Stream s;
    for (int i = 0; i < 20000; ++i) {
        const double x = i % 2 ? 1.7e9 + i : static_cast<double>(i), y = 1.0;
        s.add(std::span(&x, 1), std::span(&y, 1), false);
    }
    EXPECT_LE(s.moves, 2u);
}

// A counter that keeps climbing moves its origin, but only as often as the
// series doubles in length or so: the cost of the moves stays a constant per
// value, and the newest values stay precise.
TEST(Origins, AClimbingCounterMovesRarelyAndStaysPrecise) {
    Stream s;
    std::vector<double> all, ys(100, 1.0);
    double v = 0.0;
    for (int b = 0; b < 2000; ++b) {
        const std::size_t from = all.size();
        for (int k = 0; k < 100; ++k) all.push_back(v += 5000.0 + (b % 7));  // past 1e9 in the end
        s.add(std::span(all).subspan(from), ys, false);
    }
    EXPECT_GT(v, 1e9);
    EXPECT_LE(s.moves, 16u);  // O(log n), not once per few thousand rows
    // The newest thousand values (a --window 1000 view, spanning 5e6) to
    // within 1e-4 of their span.
    const std::vector<double> got = values_of(s.plot, s.handle);
    for (std::size_t i = got.size() - 1000; i < got.size(); ++i) EXPECT_NEAR(got[i], all[i], 5e6 * 1e-4) << i;
}

// A 3D series far from zero is drawn like the same shape near zero: the
// projection counts from the trace's origin.
TEST(Origins, A3dSeriesFarFromZeroDrawsLikeTheSameShapeNearZero) {
    std::vector<P3> near, far;
    for (int i = 0; i < 200; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        near.push_back({std::cos(t), std::sin(t), t * 0.1f});
        far.push_back({std::cos(t), std::sin(t), t * 0.1f});
    }
    Plot a, b;
    a.add_line3d(near, {200, 100, 50}, 2.0f, "helix");
    b.add_line3d(far, {200, 100, 50}, 2.0f, "helix", {1.7e9, -3e7, 5e5});
    EXPECT_EQ(differing_pixels(a, b), 0u);
}

}  // namespace
}  // namespace vexlor_core
