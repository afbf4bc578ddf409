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
#include <span>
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
#include "vexlor_testing/precision.hpp"

namespace vexlor_core {
namespace {

using vexlor_testing::at_least;
using vexlor_testing::within_a_last_digit;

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

// What a list of values stores given whole: offsets from the origin chosen
// from all of them, read back.
std::vector<double> stored_whole(std::span<const double> values) {
    const double o = choose_origin(values);
    std::vector<float> f(values.size());
    offsets_f32(values, o, f);
    std::vector<double> out;
    for (const float v : f) out.push_back(with_origin(v, o));
    return out;
}

// A line of f64 values given whole, as a table or one add_line stores it.
Plot whole_line(std::span<const double> xs, std::span<const double> ys) {
    Plot p;
    const double ox = choose_origin(xs), oy = choose_origin(ys);
    std::vector<float> fx(xs.size()), fy(ys.size());
    offsets_f32(xs, ox, fx);
    offsets_f32(ys, oy, fy);
    p.add_line2d(std::move(fx), std::move(fy), {1, 2, 3}, 2.0f, "s", YAxis::Y, {ox, oy, 0.0});
    return p;
}

// A line of samples appended in batches through extend_xy_f64.
struct Stream {
    Plot plot;
    std::size_t handle = 0;
    std::size_t moves = 0;         // times the x origin moved
    std::size_t moved_values = 0;  // values stored before each such move, summed
    bool moved_old = false;        // an origin moved with values older than the exact ring
    Stream() { handle = plot.add_line2d({}, {}, {1, 2, 3}, 2.0f, "s", YAxis::Y); }
    void add(std::span<const double> xs, std::span<const double> ys) {
        const Origin3 before = plot.traces[handle].origin;
        const std::size_t had = plot.traces[handle].as<Line2d>()->xs.size();
        ASSERT_TRUE(plot.extend_xy_f64(handle, xs, ys).has_value());
        const Origin3& now = plot.traces[handle].origin;
        if (now[0] != before[0]) ++moves, moved_values += had;
        if (now != before && had > OriginFollower::RECENT) moved_old = true;
    }
    // All of `xs` (and `ys`) a row at a time.
    void add_rows(std::span<const double> xs, std::span<const double> ys) {
        for (std::size_t i = 0; i < xs.size(); ++i) add(xs.subspan(i, 1), ys.subspan(i, 1));
    }
};

// A stream that resumes far away after a gap stores what the whole list
// stores at every moment: a short tail after the gap is a run of strays
// (coarse, as the whole list keeps it), and once the rows after the gap are
// the bulk they are stored precisely.
TEST(Origins, AStreamResumingAfterAGapStoresWhatTheWholeListStores) {
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows one at a time" : "one call of values");
        Stream s;
        std::vector<double> xs;
        for (int i = 0; i < 2000; ++i) xs.push_back(1.7e12 + i * 10.0);            // epoch ms, 10 ms apart
        for (int i = 0; i < 40; ++i) xs.push_back(1.7e12 + 86400000.0 + i * 1.0);  // a day later, 1 ms apart
        const std::vector<double> ys(30000, 1.0);
        const auto add = [&](std::span<const double> v) {
            if (rows)
                s.add_rows(v, std::span(ys).first(v.size()));
            else
                s.add(v, std::span(ys).first(v.size()));
        };
        add(std::span(xs).first(2000));
        add(std::span(xs).subspan(2000));
        EXPECT_EQ(values_of(s.plot, s.handle), stored_whole(xs));
        // The 40 rows after the gap, a minority: in steps of 16 ms, as the
        // whole list keeps them, not moved to.
        const std::vector<double> tail = values_of(s.plot, s.handle);
        EXPECT_LT(std::set<double>(tail.begin() + 2000, tail.end()).size(), 10u);
        // 20000 more rows after the gap make them the bulk (the rows before
        // it fall below a tenth): the last ones, 1 ms apart, are exact.
        std::vector<double> more;
        for (int i = 40; i < 20040; ++i) more.push_back(1.7e12 + 86400000.0 + i * 1.0);
        add(more);
        xs.insert(xs.end(), more.begin(), more.end());
        const std::vector<double> got = values_of(s.plot, s.handle);
        for (std::size_t i = xs.size() - 500; i < xs.size(); ++i) EXPECT_EQ(got[i], xs[i]) << i;
    }
}

TEST(Origins, AStrayValueMovesNothingAndCostsOnlyItself) {
    Stream s;
    std::vector<double> xs;
    for (int i = 0; i < 3000; ++i) xs.push_back(i == 1500 ? 0.0 : 1700000000.0 + i * 0.01);
    const std::vector<double> ys(xs.size(), 0.5);
    s.add_rows(xs, ys);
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
        s.add(std::span(&x, 1), std::span(&y, 1));
    }
    EXPECT_LE(s.moves, 2u);
}

// A counter that climbs from 0 past a billion counts from 0 as the whole
// list does (its bulk reaches zero): the stream stores exactly what the
// whole list stores, and its origin never moves on the way.
TEST(Origins, AClimbingCounterStoresWhatTheWholeListStores) {
    Stream s;
    std::vector<double> all, ys(100, 1.0);
    double v = 0.0;
    for (int b = 0; b < 2000; ++b) {
        const std::size_t from = all.size();
        for (int k = 0; k < 100; ++k) all.push_back(v += 5000.0 + (b % 7));
        s.add(std::span(all).subspan(from), ys);
    }
    EXPECT_GT(v, 1e9);
    EXPECT_EQ(s.plot.traces[s.handle].x_origin(), 0.0);
    EXPECT_EQ(values_of(s.plot, s.handle), stored_whole(all));
}

// Moving costs a pass over the list; the moves of any stream cost a constant
// per value appended in all: streams that keep changing the whole list's
// origin (a counter far from zero, rows alternating between two clusters
// near an origin's rounding boundary, a stream whose bulk keeps jumping).
TEST(Origins, MovesCostAConstantPerValue) {
    struct Case {
        const char* name;
        double (*x)(std::size_t i);
    };
    const Case cases[] = {
        {"a counter far from zero", [](std::size_t i) { return 1e12 + static_cast<double>(i) * 3.0; }},
        {"clusters either side of a rounding boundary",
         [](std::size_t i) { return 1.7e9 + (i % 2 ? 0.01 : -0.01) * static_cast<double>(i % 7); }},
        {"a bulk that keeps jumping",
         [](std::size_t i) { return (i / 1000) % 2 ? 1e9 + static_cast<double>(i) : static_cast<double>(i); }},
        {"epoch milliseconds", [](std::size_t i) { return 1.7e12 + static_cast<double>(i) * 10.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        std::vector<double> xs(100000);
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = c.x(i);
        const std::vector<double> ys(xs.size(), 1.0);
        std::mt19937_64 rng(3);
        for (std::size_t at = 0; at < xs.size();) {
            const std::size_t len = std::min(xs.size() - at, std::size_t{1} + rng() % 60);
            s.add(std::span(xs).subspan(at, len), std::span(ys).subspan(at, len));
            at += len;
        }
        EXPECT_LE(s.moved_values, 8 * xs.size()) << s.moves << " moves";
    }
}

// Between the moves the budget pays for, the origin still moves at once
// when it no longer keeps the bulk precise. A list of 10,000 values of a
// cluster about 1000 (spread about 30) and 10.1% zeros takes origin 0 (its
// bulk reaches zero); some 100 rows more of the cluster, one at a time, drop
// the zeros below a tenth: the bulk narrows to the cluster, about 33
// spreads from origin 0, long before the budget pays for a pass over the
// list. The new rows are then stored as the whole list stores them (an
// origin kept at 0 stores them on steps of 6e-5 where the whole list's
// step by 2e-6).
TEST(Origins, AnOriginThatNoLongerKeepsTheBulkPreciseMovesAtOnce) {
    std::vector<double> xs;
    const auto cluster = [&](std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) xs.push_back(1000.0 + 16.0 * std::sin(static_cast<double>(xs.size())));
    };
    cluster(10000);
    xs.insert(xs.end(), 1122, 0.0);
    Plot p = whole_line(xs, std::vector<double>(xs.size(), 1.0));
    ASSERT_EQ(p.traces[0].x_origin(), 0.0);
    const std::size_t from = xs.size();
    cluster(150);
    for (std::size_t i = from; i < xs.size(); ++i) {
        const double y = 1.0;
        ASSERT_TRUE(p.extend_xy_f64(0, std::span(xs).subspan(i, 1), std::span(&y, 1)).has_value());
    }
    ASSERT_NE(choose_origin(xs), 0.0);
    EXPECT_EQ(p.traces[0].x_origin(), choose_origin(xs));
    const std::vector<double> got = values_of(p, 0), want = stored_whole(xs);
    for (std::size_t i = from; i < xs.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// A histogram whose origin moves when values far from its first ones become
// its bulk: what was stored before moves with it, so that it bins (and
// draws) as the same values given at once. 5,000 values near 0, then 50,000
// near 1e9.
TEST(Origins, AHistogramWhoseOriginMovesBinsAsTheWholeList) {
    std::vector<double> values;
    for (int i = 0; i < 5000; ++i) values.push_back(0.5 + 0.1 * std::sin(i * 0.1));
    for (int i = 0; i < 50000; ++i) values.push_back(1e9 + 1000.0 * std::sin(i * 0.01));
    const auto histogram = [](std::span<const double> v, Plot& p) {
        const double o = choose_origin(v);
        std::vector<float> f(v.size());
        offsets_f32(v, o, f);
        return p.add_histogram2d(std::move(f), Bins::with_count(40), {1, 2, 3}, "h", YAxis::Y, {o, 0.0, 0.0});
    };
    Plot whole, grown;
    histogram(values, whole);
    const std::size_t h = histogram(std::span(values).first(5000), grown);
    ASSERT_TRUE(grown.extend_values_f64(h, std::span(values).subspan(5000)).has_value());
    ASSERT_TRUE(whole.meta[0].bins && grown.meta[h].bins);
    const HistBins &a = *whole.meta[0].bins, &b = *grown.meta[h].bins;
    EXPECT_EQ(b.counts, a.counts);
    EXPECT_EQ(with_origin(b.lo, grown.traces[h].x_origin()), with_origin(a.lo, whole.traces[0].x_origin()));
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(differing_pixels(whole, grown), 0u);
}

// ---- a growing series against the whole list -------------------------------

// Where a frame of `p` draws each sample of its first series, through the
// series' own origins.
std::vector<std::pair<double, double>> sample_pixels(const Plot& p, const FrameGeometry& g) {
    const Trace& t = p.traces[0];
    const auto* l = t.as<Line2d>();
    const AxisMap m = g.layout.map.for_origins(t.x_origin(), t.y_origin());
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < l->xs.size() && i < l->ys.size(); ++i)
        out.push_back({m.x_px(l->xs[i]), m.y_px(l->ys[i])});
    return out;
}

// Random streams: a run at a magnitude from 0 to 1e12 (climbing, or
// wandering about a level), y smooth or noisy, with chunks of strays of
// every size (from one row to a few hundred, each at most a fortieth of the
// rows before it, so that they stay strays of the whole list at every
// moment), sometimes a stray first row, and missing values.
struct RandomStream {
    std::vector<double> xs, ys;
};
RandomStream random_stream(std::mt19937_64& rng) {
    const auto uniform = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    const auto magnitude = [&] { return rng() % 4 == 0 ? 0.0 : std::pow(10.0, 12.0 * uniform()); };
    const std::size_t n = 2 + rng() % (rng() % 3 == 0 ? 20000 : 3000);
    const double x0 = magnitude(), dx = std::pow(10.0, -3.0 + 5.0 * uniform());
    const double y0 = magnitude(), amp = std::max(y0, 1.0) * std::pow(10.0, -7.0 * uniform());
    const bool wander = rng() % 3 == 0;
    RandomStream s;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        s.xs.push_back(wander ? x0 + dx * 50.0 * std::sin(t * 0.37) : x0 + dx * t);
        s.ys.push_back(y0 + amp * (rng() % 2 ? std::sin(t * 0.05) : uniform()));
    }
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        auto& v = rng() % 2 ? s.xs : s.ys;
        const std::size_t from = rng() % n, len = std::min<std::size_t>(n - from, 1 + rng() % (from / 40 + 1));
        if (from < 40) continue;
        const double stray = rng() % 2 ? 0.0 : magnitude() * 7.0 + 1.0;
        for (std::size_t i = from; i < from + len; ++i) v[i] = stray;
    }
    if (rng() % 4 == 0) (rng() % 2 ? s.xs : s.ys)[0] = 0.0;
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) s.ys[rng() % n] = std::numeric_limits<double>::quiet_NaN();
    return s;
}

// A series grown by any sequence of appends (the first often a single
// row) draws every sample within a pixel of where the whole list given at
// once draws it, in the whole view and in views zoomed on a few samples,
// and reads the same texts. Ordinary streams (origin 0) are drawn pixel for
// pixel alike. Where an origin moved after the list outgrew the values kept
// exactly, the older values were moved from another origin (rounded twice,
// or kept to the step they had there): their texts may differ from the
// whole list's by one unit of the last digit.
TEST(Origins, AGrowingSeriesDrawsAndReadsAsTheWholeList) {
    std::mt19937_64 rng(54);
    std::size_t origins_differ = 0, moved_old = 0;
    const int streams = getenv("ORIGIN_STREAMS") ? atoi(getenv("ORIGIN_STREAMS")) : 150;
    for (int n = 0; n < streams; ++n) {
        const RandomStream r = random_stream(rng);
        SCOPED_TRACE(testing::Message() << "stream " << n << ": " << r.xs.size() << " rows from (" << r.xs[0] << ", "
                                        << r.ys[0] << ")");
        Plot whole = whole_line(r.xs, r.ys);
        const double least_x = vexlor_testing::narrowest_view(r.xs, 1e-30),
                     least_y = vexlor_testing::narrowest_view(r.ys, 1e-30);
        std::vector<double> sorted_xs = r.xs;
        std::sort(sorted_xs.begin(), sorted_xs.end());
        Stream s;
        for (std::size_t at = 0; at < r.xs.size();) {
            const std::size_t len =
                at == 0 && rng() % 2 ? 1 : std::min(r.xs.size() - at, std::size_t{1} + rng() % (rng() % 2 ? 30 : 5000));
            s.add(std::span(r.xs).subspan(at, len), std::span(r.ys).subspan(at, len));
            at += len;
        }
        Plot& grown = s.plot;
        const bool same_origins = grown.traces[0].origin == whole.traces[0].origin;
        origins_differ += same_origins ? 0 : 1;
        if (same_origins && whole.traces[0].origin == Origin3{}) {
            EXPECT_EQ(differing_pixels(whole, grown), 0u);
        }
        // Views: the whole data, then a few runs of samples zoomed in on.
        std::vector<std::pair<std::optional<Window>, std::optional<Window>>> views{{std::nullopt, std::nullopt}};
        for (int v = 0; v < 3; ++v) {
            const std::size_t lo = rng() % r.xs.size(), hi = std::min(r.xs.size(), lo + 2 + rng() % 50);
            double x_lo = INFINITY, x_hi = -INFINITY, y_lo = INFINITY, y_hi = -INFINITY;
            for (std::size_t i = lo; i < hi; ++i) {
                if (!std::isfinite(r.ys[i])) continue;
                x_lo = std::min(x_lo, r.xs[i]), x_hi = std::max(x_hi, r.xs[i]);
                y_lo = std::min(y_lo, r.ys[i]), y_hi = std::max(y_hi, r.ys[i]);
            }
            if (x_lo <= x_hi && y_lo <= y_hi)
                views.push_back({at_least(x_lo, x_hi, least_x), at_least(y_lo, y_hi, least_y)});
        }
        for (const auto& [xr, yr] : views) {
            SCOPED_TRACE(xr ? "a zoomed view" : "the whole view");
            for (Plot* p : {&whole, &grown}) p->x_range = xr, p->y_range = yr, p->hover2d.reset();
            // Both frames laid out alike: the same ranges.
            const FrameGeometry gw = frame_geometry(whole, W, H);
            grown.x_range = Window{gw.layout.map.x_value(gw.layout.x0), gw.layout.map.x_value(gw.layout.x1)};
            whole.x_range = grown.x_range;
            grown.y_range = whole.y_range = yr;
            const FrameGeometry a = frame_geometry(whole, W, H), b = frame_geometry(grown, W, H);
            const auto pa = sample_pixels(whole, a), pb = sample_pixels(grown, b);
            ASSERT_EQ(pa.size(), pb.size());
            double worst = 0.0;
            for (std::size_t i = 0; i < pa.size(); ++i) {
                const auto [ax, ay] = pa[i];
                if (!(ax >= a.layout.x0 && ax <= a.layout.x1 && ay >= a.layout.y0 && ay <= a.layout.y1)) continue;
                worst = std::max({worst, std::fabs(ax - pb[i].first), std::fabs(ay - pb[i].second)});
            }
            EXPECT_LE(worst, 1.0);
            for (int col = 0; col < 12; ++col) {
                const float px = static_cast<float>(a.layout.x0 + (a.layout.x1 - a.layout.x0) * col / 11);
                whole.hover2d = grown.hover2d = px;
                const auto ra = crosshair_readout(whole, a.layout), rb = crosshair_readout(grown, b.layout);
                EXPECT_EQ(ra.has_value(), rb.has_value());
                if (!ra || !rb) continue;
                ASSERT_EQ(rb->rows.size(), ra->rows.size());
                if (!s.moved_old) {
                    EXPECT_EQ(rb->header, ra->header);
                    for (std::size_t k = 0; k < ra->rows.size(); ++k)
                        EXPECT_EQ(rb->rows[k].value_text, ra->rows[k].value_text);
                    continue;
                }
                // A sample whose x lies apart from every other sample's
                // (by more than a thousandth of the spread), read to within
                // a last digit.
                const auto near = [&](double v) {
                    return std::upper_bound(sorted_xs.begin(), sorted_xs.end(), v + least_x) -
                           std::lower_bound(sorted_xs.begin(), sorted_xs.end(), v - least_x);
                };
                if (near(ra->snapped) != 1 || std::fabs(ra->snapped - rb->snapped) > least_x) continue;
                EXPECT_TRUE(within_a_last_digit(rb->header.substr(3), ra->header.substr(3)))
                    << rb->header << " against " << ra->header;
                for (std::size_t k = 0; k < ra->rows.size(); ++k)
                    EXPECT_TRUE(within_a_last_digit(rb->rows[k].value_text, ra->rows[k].value_text))
                        << rb->rows[k].value_text << " against " << ra->rows[k].value_text;
            }
        }
        moved_old += s.moved_old ? 1u : 0u;
    }
    std::printf("origins differ in %zu of %d streams; older values moved in %zu\n", origins_differ, streams, moved_old);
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
