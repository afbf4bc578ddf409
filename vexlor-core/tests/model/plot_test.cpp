/*
 * Tests of the plot model: the defaults and accessors of Plot and Trace, the per-trace metadata
 * that compute_meta derives (counts, extents, padding, bins), the bookkeeping that keeps
 * Plot::traces and Plot::meta in step, and the extenders that append to a trace and widen its
 * cached metadata in place. Most extender tests check the metadata kept after appends against a
 * fresh compute_meta of the same trace, so an incremental update has to match a full
 * recomputation. Tests that change the worker pool first save worker_threads() and restore it at
 * the end, because set_worker_threads changes state that later tests share.
 */
#include "vexlor_core/plot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "model/column_summary.hpp"
#include "model/overview.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {
namespace {

// NaN and INF both stand for missing samples, and the tests expect compute_meta and the extenders
// to skip them in the same way.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const double DINF = std::numeric_limits<double>::infinity();
// RED fills every colour argument whose value does not matter, and it also serves as a colour that
// resolve_color must return unchanged.
constexpr Rgb RED{255, 0, 0};

// std::get throws std::bad_variant_access when the extent holds another alternative, so a test
// that asks for the wrong extent kind fails loudly instead of reading unrelated ranges.
const ExtentXy& xy(const TraceMeta& m) { return std::get<ExtentXy>(m.extent); }
const ExtentXyPadded& padded(const TraceMeta& m) { return std::get<ExtentXyPadded>(m.extent); }
const ExtentXyz& xyz(const TraceMeta& m) { return std::get<ExtentXyz>(m.extent); }

// Equal ranges up to f32 rounding; an empty range must be exactly (+inf, -inf).
void expect_range(const Range& got, const Range& want) {
    // An empty range has infinite ends, so it is compared with exact equality and not with a
    // tolerance.
    if (want.empty()) {
        EXPECT_EQ(got, want);
        return;
    }
    // The tolerance absorbs ends that come from f32 values, such as a bar half width of 0.4, which
    // float cannot hold exactly.
    EXPECT_NEAR(got.lo, want.lo, 1e-6);
    EXPECT_NEAR(got.hi, want.hi, 1e-6);
}

// ---- model defaults and accessors -----------------------------------------

TEST(PlotModel, NewPlotDefaults) {
    // A fresh plot has no traces or metadata, an eight-colour palette starting at (230, 60, 120),
    // and a camera at yaw 0.6, pitch 0.5 and zoom 1 with no pan.
    Plot p;
    EXPECT_TRUE(p.traces.empty());
    EXPECT_TRUE(p.meta.empty());
    ASSERT_EQ(p.colorway().size(), 8u);
    EXPECT_EQ(p.colorway()[0], (Rgb{230, 60, 120}));
    EXPECT_EQ(p.camera.yaw, 0.6);
    EXPECT_EQ(p.camera.pitch, 0.5);
    EXPECT_EQ(p.camera.zoom, 1.0);
    EXPECT_EQ(p.camera.pan_x, 0.0);
    EXPECT_EQ(p.camera.pan_y, 0.0);
    EXPECT_TRUE(p.legend_visible);
    EXPECT_EQ(p.legend_corner, LegendCorner::TopRight);
    EXPECT_TRUE(p.show_box);
    EXPECT_FALSE(p.show_axes);
    EXPECT_FALSE(p.canvas);
    EXPECT_EQ(p.barmode, BarMode::Overlay);
    EXPECT_EQ(p.input_map.drag_x.control, CameraControl::Yaw);
    EXPECT_EQ(p.input_map.shift_drag_y.control, CameraControl::PanY);
    EXPECT_EQ(p.bg, (Rgb{26, 30, 44}));
    EXPECT_EQ(p.ink_bright, (Rgb{205, 210, 220}));
    // With no traces, is_3d is false and vertex_count, a sum over the metadata, is 0.
    EXPECT_FALSE(p.is_3d());
    EXPECT_EQ(p.vertex_count(), 0u);
}

TEST(PlotModel, Is3dEvenWhenHidden) {
    Plot p;
    p.add_line2d({0, 1}, {0, 1}, RED, 2, {}, YAxis::Y);
    EXPECT_FALSE(p.is_3d());
    auto h = p.add_line3d({{0, 0, 0}}, RED, 1, {});
    // is_3d looks at the kind of every trace, hidden ones included: hiding the only 3D trace still
    // leaves the plot 3D.
    ASSERT_TRUE(p.set_visible(h, false));
    EXPECT_TRUE(p.is_3d());
}

TEST(PlotModel, AxisUnitIgnoresWhetherTheAxisIsUsed) {
    Plot p;
    // axis_unit returns whatever unit is set for an axis, whether or not any trace uses that axis;
    // Y3 has no unit here, so its result tests false.
    p.y_unit = "ms";
    p.y2_unit = "%";
    EXPECT_EQ(p.axis_unit(YAxis::Y), "ms");
    EXPECT_EQ(p.axis_unit(YAxis::Y2), "%");
    EXPECT_FALSE(p.axis_unit(YAxis::Y3));
}

TEST(PlotModel, ResolveColorCyclesThroughTheColorway) {
    Plot p;
    EXPECT_EQ(p.resolve_color(std::nullopt), (Rgb{230, 60, 120}));
    EXPECT_EQ(p.resolve_color(RED), RED);
    // Each automatic colour takes the palette slot of the next trace index, so trace i gets slot
    // i; trace 1 therefore holds slot 1, (69, 200, 209).
    for (int i = 0; i < 8; ++i) p.add_scatter2d({}, {}, p.resolve_color(std::nullopt), 1, {}, YAxis::Y);
    EXPECT_EQ(std::get<Scatter2d>(p.traces[1].kind).color, (Rgb{69, 200, 209}));
    // With eight traces the next index is 8, and 8 mod 8 wraps back to slot 0.
    EXPECT_EQ(p.resolve_color(std::nullopt), (Rgb{230, 60, 120}));  // the ninth trace: slot 0 again
    // With a one-colour palette, every automatic colour is that colour.
    p.set_colorway({RED});
    EXPECT_EQ(p.resolve_color(std::nullopt), RED);
    p.set_colorway({});  // an empty palette is refused: the palette is never empty
    EXPECT_EQ(p.colorway(), std::vector<Rgb>{RED});
    EXPECT_EQ(p.resolve_color(std::nullopt), RED);
}

TEST(TraceAccessors, AxisNameAndRepresentativeColour) {
    struct Case {
        const char* name;
        Trace trace;
        YAxis axis;
        Rgb color;
    };
    Scatter2d sc;
    sc.axis = YAxis::Y2;
    sc.color = RED;
    sc.name = "s";
    Graph2d g2;
    g2.node_colors = {{1, 2, 3}, {4, 5, 6}};
    Mesh3d mesh;
    mesh.color = RED;
    mesh.colormap = Colormap::Plasma;
    Surface3d surf;
    surf.color = RED;
    Surface3d surf_ramp;
    surf_ramp.colormap = Colormap::Viridis;
    Heatmap2d heat;
    heat.colormap = Colormap::Plasma;
    Histogram2d hist;
    hist.axis = YAxis::Y3;
    hist.color = {9, 9, 9};
    // Kinds without a y axis report Y. A graph reports its first node colour, or (120, 180, 230)
    // when it has no nodes. A set colormap supplies the colour in place of color: Plasma gives
    // (248, 149, 64) for both the mesh and the heatmap, and Viridis gives (94, 201, 98).
    const Case cases[] = {
        {"scatter2d", sc, YAxis::Y2, RED},
        {"histogram", hist, YAxis::Y3, {9, 9, 9}},
        {"graph2d first node", g2, YAxis::Y, {1, 2, 3}},
        {"graph2d without nodes", Graph2d{}, YAxis::Y, {120, 180, 230}},
        {"graph3d without nodes", Graph3d{}, YAxis::Y, {120, 180, 230}},
        {"mesh with ramp ignores color", mesh, YAxis::Y, {248, 149, 64}},
        {"solid surface", surf, YAxis::Y, RED},
        {"surface with ramp", surf_ramp, YAxis::Y, {94, 201, 98}},
        {"heatmap", heat, YAxis::Y, {248, 149, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.trace.axis(), c.axis);
        EXPECT_EQ(c.trace.color(), c.color);
    }
    // name() yields the name set on a series, and a value that tests false for a graph built
    // without one.
    EXPECT_EQ(Trace(sc).name(), "s");
    EXPECT_FALSE(Trace(g2).name());
}

// Each TraceError has a debug name equal to its enumerator and a fixed user message; both are
// compared as exact strings, so any change to a message text shows up here.
TEST(TraceError, MessagesAndDebugNames) {
    struct Case {
        TraceError e;
        const char* debug;
        const char* text;
    };
    const Case cases[] = {
        {TraceError::UnknownTrace, "UnknownTrace", "unknown trace handle"},
        {TraceError::WrongKind, "WrongKind", "wrong trace kind for this operation"},
        {TraceError::Structural, "Structural", "structural trace (graph/surface) cannot be extended"},
        {TraceError::LengthMismatch, "LengthMismatch",
         "per-node/per-edge array length must match the trace's node/edge count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug);
        EXPECT_EQ(debug_name(c.e), c.debug);
        EXPECT_EQ(message(c.e), c.text);
    }
}

// ---- builders ---------------------------------------------------------------

TEST(Builders, EachBuildsItsKindAndReturnsTheNextHandle) {
    // Handles are indices into traces, handed out in order from 0, and every builder also appends
    // one meta entry.
    Plot p;
    EXPECT_EQ(p.add_scatter2d({1}, {2}, RED, 3, "a", YAxis::Y2), 0u);
    EXPECT_EQ(p.add_line2d({1}, {2}, RED, 2, {}, YAxis::Y), 1u);
    EXPECT_EQ(p.add_step2d({1}, {2}, RED, 2, StepMode::Mid, {}, YAxis::Y3), 2u);
    EXPECT_EQ(p.add_bar2d_oriented({1}, {2}, RED, Orientation::Horizontal, {}, YAxis::Y), 3u);
    EXPECT_EQ(p.add_box2d({1, 2}, {0}, RED, Orientation::Vertical, {}, YAxis::Y), 4u);
    EXPECT_EQ(p.add_histogram2d({1, 2}, Bins::with_count(2), RED, {}, YAxis::Y), 5u);
    EXPECT_EQ(p.add_scatter3d({{1, 2, 3}}, RED, 4, {}), 6u);
    EXPECT_EQ(p.add_line3d({{1, 2, 3}}, RED, 1, {}), 7u);
    EXPECT_EQ(p.add_mesh3d({{0, 0, 0}}, {{0, 0, 0}}, RED, Colormap::Viridis, {}), 8u);
    EXPECT_EQ(p.add_graph3d({{0, 0, 0}}, {RED}, {}, 5, {}, {}, {}, "g"), 9u);
    EXPECT_EQ(p.add_graph2d({{0, 0}}, {"n"}, {RED}, {}, true, {}, {}, {}, {}), 10u);
    ASSERT_EQ(p.meta.size(), 11u);

    const auto& s = std::get<Scatter2d>(p.traces[0].kind);
    EXPECT_EQ(s.axis, YAxis::Y2);
    EXPECT_EQ(s.size, 3.0f);
    EXPECT_EQ(s.name, "a");
    // Error bars and per-point colours are absent unless a caller sets them.
    EXPECT_FALSE(s.x_err || s.y_err || s.point_colors);
    // add_line2d and add_step2d both build a Line2d: the first with Linear steps and no dash, the
    // second with the StepMode it was given.
    EXPECT_EQ(std::get<Line2d>(p.traces[1].kind).step, StepMode::Linear);
    EXPECT_FALSE(std::get<Line2d>(p.traces[1].kind).dash);
    EXPECT_EQ(std::get<Line2d>(p.traces[2].kind).step, StepMode::Mid);
    EXPECT_EQ(std::get<Bar2d>(p.traces[3].kind).orientation, Orientation::Horizontal);
    // Only the histogram gets bins in its metadata; the box at handle 4 has none.
    EXPECT_TRUE(p.meta[5].bins);
    EXPECT_FALSE(p.meta[4].bins);
    const auto& g = std::get<Graph2d>(p.traces[10].kind);
    // The fifth argument of add_graph2d sets directed, and a new graph has no route points or
    // starts.
    EXPECT_TRUE(g.directed);
    EXPECT_TRUE(g.route_points.empty() && g.route_starts.empty());
}

// ---- metadata ---------------------------------------------------------------

TEST(ComputeMeta, Counts) {
    struct Case {
        const char* name;
        Trace trace;
        std::size_t nodes, vertices;
    };
    Surface3d surf;
    surf.xs = {0, 1, 2};
    surf.ys = {0, 1};
    // The grid is 3 by 2, but only five zs are given and one is NaN, so the finite grid points are
    // z indices 0, 2, 3 and 4: four vertices.
    surf.zs = {0, NaN, 2, 3, 4};  // short last row; one hole
    Mesh3d mesh;
    mesh.vertices = {{0, 0, 0}, {INF, 0, 0}, {1, 1, 1}};
    Graph2d g2;
    g2.positions = {{0, 0}, {1, 1}, {NaN, 2}};
    // node_count counts the nodes of scatter3d and graphs, non-finite ones included. vertex_count
    // counts every scatter3d point and every graph node, but only the finite points of lines,
    // meshes and surfaces. 2D series count neither.
    const Case cases[] = {
        {"scatter3d counts every point", Scatter3d{{{0, 0, 0}, {NaN, 1, 1}}, {}, 1, {}}, 2, 2},
        {"line3d counts finite points", Line3d{{{0, 0, 0}, {NaN, 1, 1}, {2, 2, 2}}, {}, 1, {}}, 0, 2},
        {"mesh counts finite vertices", mesh, 0, 2},
        {"surface counts finite grid points", surf, 0, 4},
        {"graph2d nodes", g2, 3, 3},
        {"2D series draw no vertices", Scatter2d{}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceMeta m = compute_meta(c.trace);
        EXPECT_EQ(m.node_count, c.nodes);
        EXPECT_EQ(m.vertex_count, c.vertices);
        // Freshly computed metadata is visible and not muted.
        EXPECT_TRUE(m.visible);
        EXPECT_FALSE(m.muted);
    }
}

TEST(ComputeMeta, Extents2d) {
    struct Case {
        const char* name;
        Trace trace;
        Range x, y;
        double pad_x = 0, pad_y = 0;
        bool is_padded = false;
    };
    Scatter2d err;
    err.xs = {0, 10, 20, NaN};
    err.ys = {0, 1, 2, 3};
    err.y_err = ErrBars{{1, 2, NaN, 5}, std::vector<float>{-3, 0.5f}};  // point 2 has a non-finite bar
    err.x_err = ErrBars{{4}, std::nullopt};                             // symmetric, point 0 only
    Band2d band;
    band.xs = {0, 1, 2};
    band.lo = {-1, NaN};
    band.hi = {5, 6, 7, 8};
    Histogram2d hist;
    hist.values = {1, 2, 3};
    hist.bins = Bins::with_count(3);
    Bar2d bars;
    bars.xs = {0, 1, NaN, 5};
    bars.heights = {2, -3, 100, INF};
    Bar2d hbars;
    hbars.xs = {4};
    hbars.heights = {2};
    hbars.orientation = Orientation::Horizontal;
    Box2d box;
    box.samples = {1, 2, 3, 4};
    box.group_starts = {0, 4};
    Box2d bad_box;  // groups 1 and 3 end before they start, group 2 runs past the samples
    bad_box.samples = {1, 2, 3};
    bad_box.group_starts = {0, 2, 1, 9};
    Heatmap2d heat;
    heat.xs = {0, 0.5f, 2};
    heat.ys = {10, NaN};
    heat.zs = {1, 1, NaN, 1, 1, 1};
    Graph2d one;
    one.positions = {{2, 5}};
    Graph2d routed;
    routed.positions = {{0, 0}, {4, 0}};
    routed.route_points = {{2, 3}, {INF, 100}};
    // Point 3 of the scatter has a NaN x, so it drops out and its y bar of 5 never widens y. The
    // band pairs x with each edge: (0, -1) from lo, (1, NaN) skipped, and (0, 5), (1, 6), (2, 7)
    // from hi, while 8 has no x; that gives x 0..2 and y -1..7. The histogram's three bins of one
    // value each give x 1..3 and y 0..1.
    const Case cases[] = {
        {"scatter with error bars", err, {-4, 20}, {-3, 3}},
        {"band pairs each boundary", band, {0, 2}, {-1, 7}},
        {"histogram", hist, {1, 3}, {0, 1}},
        {"empty histogram", Histogram2d{}, {}, {}},
        {"vertical bars", bars, {-0.4, 1.4}, {-3, 2}, 0.4, 0, true},
        {"horizontal bars", hbars, {0, 2}, {3.6, 4.4}, 0, 0.4, true},
        {"box with an empty group", box, {-0.3, 0.3}, {1, 4}, 0.3, 0, true},
        {"bad group bounds count as empty", bad_box, {-0.3, 0.3}, {1, 2}, 0.3, 0, true},
        {"heatmap skips cells without finite z", heat, {-0.25, 0.75}, {9.5, 10.5}, 0.25, 0.5, true},
        {"graph single node", one, {1.5, 2.5}, {4.5, 5.5}},
        {"graph with routes", routed, {0, 4}, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceMeta m = compute_meta(c.trace);
        Range x, y;
        // Bars, boxes and heatmaps report an ExtentXyPadded; the other 2D kinds report a plain
        // ExtentXy.
        if (c.is_padded) {
            const auto& e = padded(m);
            x = e.x;
            y = e.y;
            EXPECT_NEAR(e.pad_x, c.pad_x, 1e-6);  // bar half widths are f32
            EXPECT_NEAR(e.pad_y, c.pad_y, 1e-6);
        } else {
            x = xy(m).x;
            y = xy(m).y;
        }
        expect_range(x, c.x);
        expect_range(y, c.y);
    }
}

TEST(ComputeMeta, LongBandExtentIsTheOnePassExtent) {
    // Edges long enough for pieces on the pool, of values that make ties,
    // missing pairs and zero ends: x never below zero and the edges never
    // above it, every zero +0 but the first, a -0 in the middle of the
    // second piece, which a single pass keeps.
    const float above[] = {0.0f, 1.0f, NaN, INF};
    const float below[] = {0.0f, -1.0f, NaN, -INF};
    std::mt19937 rng(41);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(above) - 1);
    // Three full pieces of 1 << 16 plus a 7-value tail, so the pass is split on the pool and the
    // last piece is short.
    const std::size_t n = 3 * (std::size_t{1} << 16) + 7;
    Band2d band;
    for (auto* v : {&band.xs, &band.lo, &band.hi}) {
        v->resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            // In the first half every zero becomes 1 for x and -1 for the edges, so no zero of
            // either sign comes before n / 2.
            const float f = (v == &band.xs ? above : below)[pick(rng)];
            (*v)[k] = k < n / 2 && f == 0.0f ? (v == &band.xs ? 1.0f : -1.0f) : f;
        }
    }
    // n / 2 holds the only -0, in all three lists, and every later zero is +0. The x low end and
    // the edges' high end must therefore keep the sign of that first zero, which a merge of pieces
    // could lose.
    band.xs[n / 2] = band.lo[n / 2] = band.hi[n / 2] = -0.0f;
    // The reference walks lo and then hi, taking x and the edge together only when both are
    // finite, which is the band's pairing rule.
    ExtentXy want;
    for (const auto* edge : {&band.lo, &band.hi})
        for (std::size_t k = 0; k < n; ++k)
            if (std::isfinite(band.xs[k]) && std::isfinite((*edge)[k]))
                want.x.take(band.xs[k]), want.y.take((*edge)[k]);
    const unsigned before = worker_threads();
    for (const unsigned threads : {1u, 4u}) {
        set_worker_threads(threads);
        const ExtentXy got = xy(compute_meta(band));
        // Ends are compared as bits, so -0 and +0 count as different.
        for (const auto& [g, w] : {std::pair{got.x, want.x}, std::pair{got.y, want.y}}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(g.lo), std::bit_cast<std::uint64_t>(w.lo));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(g.hi), std::bit_cast<std::uint64_t>(w.hi));
        }
    }
    set_worker_threads(before);
}

TEST(ComputeMeta, ThreeDimensionalExtentSkipsNonFiniteCoordinates) {
    // An infinite coordinate is a missing sample like NaN: it must not
    // stretch the scene.
    Scatter3d s;
    // Each axis is taken on its own: point 1 still gives y -1, and point 2 gives x -2 and z 9.
    s.points = {{1, 2, 3}, {INF, -1, NaN}, {-2, NaN, 9}};
    const auto e = xyz(compute_meta(s));
    EXPECT_EQ(e.min, (P3{-2, -1, 3}));
    EXPECT_EQ(e.max, (P3{1, 2, 9}));

    Line3d l;
    // A line skips the whole point when any coordinate is not finite, so its max stays at the
    // first point and never reaches 100.
    l.points = {{1, 2, 3}, {100, 100, INF}};
    const auto le = xyz(compute_meta(l));
    EXPECT_EQ(le.max, (P3{1, 2, 3}));
}

TEST(ComputeMeta, LongThreeDimensionalSeriesInPiecesAsInOnePass) {
    // Long series are taken in pieces on the pool: the same extent bits
    // (zeros of both signs, missing samples) and counts as a walk of the
    // points, on one thread or several.
    // x ends at zero below, y above; a piece's first zero has either sign.
    const float xs[] = {0.0f, -0.0f, 1.0f, NaN}, ys[] = {0.0f, -0.0f, -3.0f, INF}, zs[] = {0.0f, -0.0f, 1.0f, -3.0f};
    std::mt19937 rng(4);
    std::uniform_int_distribution<std::size_t> pick(0, 3);
    std::uniform_int_distribution<std::size_t> rare(0, 5000);
    // Three full pieces of 65536 plus seven points, so pieces split on the pool and the last one
    // is short.
    std::vector<P3> pts(3 * 65536 + 7);
    for (P3& p : pts)
        p = {rare(rng) == 0 ? xs[pick(rng)] : 1.0f, rare(rng) == 0 ? ys[pick(rng)] : -3.0f, zs[pick(rng)]};
    const auto bits = [](const P3& p) {
        return std::array{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                          std::bit_cast<std::uint32_t>(p[2])};
    };
    const unsigned before = worker_threads();
    // With nodes true a Scatter3d is built: its extent is per axis and its vertex count is every
    // point. With nodes false a Line3d is built: it measures and counts only fully finite points.
    for (const bool nodes : {true, false}) {
        // The walk: per axis for nodes, whole finite points for a line.
        P3 lo{INF, INF, INF}, hi{-INF, -INF, -INF};
        std::size_t drawn = 0;
        for (const P3& p : pts) {
            const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
            if (!nodes && !finite) continue;
            drawn += 1;
            for (std::size_t a = 0; a < 3; ++a) {
                if (!std::isfinite(p[a])) continue;
                // Strict comparisons keep the first of equal values, which fixes the sign of a
                // zero end.
                if (p[a] < lo[a]) lo[a] = p[a];
                if (p[a] > hi[a]) hi[a] = p[a];
            }
        }
        if (nodes) drawn = pts.size();
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << "nodes " << nodes << ", threads " << threads);
            set_worker_threads(threads);
            Trace t;
            if (nodes)
                t.kind = Scatter3d{.points = pts, .name = {}, .size = 1.0f, .color = RED};
            else
                t.kind = Line3d{.points = pts, .name = {}, .width = 1.0f, .color = RED};
            const TraceMeta m = compute_meta(t);
            EXPECT_EQ(bits(xyz(m).min), bits(lo));
            EXPECT_EQ(bits(xyz(m).max), bits(hi));
            EXPECT_EQ(m.vertex_count, drawn);
        }
    }
    set_worker_threads(before);
}

// Only the plot adds entries to its two lists, so they cannot get out of step.
template <class List>
concept Growable = requires(List& l) {
    // Each requires-clause names one way to add or remove entries. The lists of Plot must offer
    // none of them, while a plain vector offers them all, and the third assert checks that so the
    // concept is known to work.
    l.push_back(l[0]);
}
|| requires(List& l) { l.emplace_back(); }
|| requires(List& l) { l.clear(); }
|| requires(List& l) { l.resize(0); }
|| requires(List& l) { l.pop_back(); }
|| requires(List& l) { l.erase(l.begin()); };
static_assert(!Growable<decltype(Plot::traces)>);
static_assert(!Growable<decltype(Plot::meta)>);
static_assert(Growable<std::vector<Trace>>);

TEST(MetaBookkeeping, ListsStayInStep) {
    Plot p;
    // push_trace appends a trace and its computed meta entry together.
    p.push_trace(Scatter3d{{{0, 0, 0}, {1, 1, 1}}, {}, 1, {}});
    p.push_trace(Line3d{{{0, 0, 0}, {NaN, 0, 0}}, {}, 1, {}});
    ASSERT_EQ(p.meta.size(), 2u);
    // The Line3d has two points but only one finite point.
    EXPECT_EQ(p.meta[1].vertex_count, 1u);
    // vertex_count sums the metadata: 2 from the scatter plus 1 from the line.
    EXPECT_EQ(p.vertex_count(), 3u);
    // Reading vertex_count adds no entries.
    EXPECT_EQ(p.meta.size(), 2u);
    p.push_trace(Scatter2d{});
    // Trace 2 was visible, so hiding it changes the flag and returns true.
    EXPECT_TRUE(p.set_visible(2, false).value());
    EXPECT_EQ(p.meta.size(), 3u);
    // Entries are still changed in place, and a clone keeps both lists.
    p.meta[0].muted = true;
    const Plot q = p.clone();
    EXPECT_EQ(q.traces.size(), 3u);
    EXPECT_EQ(q.meta.size(), 3u);
    EXPECT_TRUE(q.meta[0].muted);
}

TEST(MetaBookkeeping, RebuildKeepsFlagsAndBadHandleIsFatal) {
    Plot p;
    auto h = p.add_scatter2d({0}, {0}, RED, 1, {}, YAxis::Y);
    // Hide and mute first, to show that rebuild_meta keeps both flags while it recomputes the
    // extent after xs was edited directly.
    ASSERT_TRUE(p.set_visible(h, false));
    ASSERT_TRUE(p.toggle_muted(h));
    std::get<Scatter2d>(p.traces[h].kind).xs[0] = 7;
    p.rebuild_meta(h);
    EXPECT_FALSE(p.meta[h].visible);
    EXPECT_TRUE(p.meta[h].muted);
    EXPECT_EQ(xy(p.meta[h]).x, (Range{7, 7}));
    // A handle with no trace makes rebuild_meta throw FatalError rather than return an error.
    EXPECT_THROW(p.rebuild_meta(1), FatalError);
}

TEST(Flags, SetVisibleAndToggleMuted) {
    Plot p;
    // On an empty plot, every handle is UnknownTrace.
    EXPECT_EQ(p.set_visible(0, true).error(), TraceError::UnknownTrace);
    EXPECT_EQ(p.toggle_muted(0).error(), TraceError::UnknownTrace);
    p.add_line2d({}, {}, RED, 1, {}, YAxis::Y);
    p.add_line2d({}, {}, RED, 1, {}, YAxis::Y);
    // set_visible returns whether the flag changed. Trace 0 is already visible, so asking for
    // visible yields false; hiding yields true; hiding again yields false.
    EXPECT_EQ(p.set_visible(0, true).value(), false);
    EXPECT_EQ(p.set_visible(0, false).value(), true);
    EXPECT_EQ(p.set_visible(0, false).value(), false);
    EXPECT_EQ(p.set_visible(5, false).error(), TraceError::UnknownTrace);
    EXPECT_EQ(p.toggle_muted(1).value(), false);  // just muted
    EXPECT_FALSE(p.is_shown(1));
    EXPECT_EQ(p.toggle_muted(1).value(), true);  // shown again
    EXPECT_FALSE(p.meta[1].muted);
    EXPECT_TRUE(p.is_shown(1));
    // is_shown needs a trace that is both visible and not muted, and trace 0 is hidden.
    EXPECT_FALSE(p.is_shown(0));
    EXPECT_TRUE(p.is_shown(9));  // no metadata entry counts as shown
}

// ---- extenders: which kinds accept which operation ----------------------------

// One trace of each kind, in a fixed order.
Plot one_of_each_kind() {
    Plot p;
    p.add_scatter3d({{0, 0, 0}}, RED, 1, {});                                   // 0
    p.add_graph3d({{0, 0, 0}}, {RED}, {}, 1, {}, {}, {}, {});                   // 1
    p.add_line3d({{0, 0, 0}}, RED, 1, {});                                      // 2
    // Surfaces, bands and heatmaps go in through push_trace, which computes their metadata just as
    // the builders do.
    p.push_trace(Surface3d{{0, 1}, {0, 1}, {0, 0, 0, 0}, {}, false, {}, RED});  // 3
    p.add_scatter2d({0}, {0}, RED, 1, {}, YAxis::Y);                            // 4
    p.add_line2d({0}, {0}, RED, 1, {}, YAxis::Y);                               // 5
    p.add_box2d({1}, {0}, RED, Orientation::Vertical, {}, YAxis::Y);            // 6
    p.push_trace(Band2d{{0}, {0}, {1}, {}, YAxis::Y, RED});                     // 7
    p.push_trace(Heatmap2d{{0}, {0}, {1}, {}, Colormap::Viridis});              // 8
    p.add_histogram2d({1}, Bins::automatic(), RED, {}, YAxis::Y);               // 9
    p.add_bar2d_oriented({0}, {1}, RED, Orientation::Vertical, {}, YAxis::Y);   // 10
    p.add_graph2d({{0, 0}}, {""}, {RED}, {}, false, {}, {}, {}, {});            // 11
    p.add_mesh3d({{0, 0, 0}}, {}, RED, {}, {});                                 // 12
    return p;
}

TEST(Extenders, ErrorKindPerTraceKind) {
    using E = TraceError;
    using R = std::optional<E>;  // none: accepted
    const std::vector<P3> pts = {{1, 1, 1}};
    const std::vector<float> vals = {1};
    const std::vector<Rgb> one_colour = {RED};
    using Op = std::function<std::expected<void, TraceError>(Plot&, std::size_t)>;
    struct OpCase {
        const char* name;
        Op op;
        R expected[13];  // per kind, in one_of_each_kind order
    };
    // ok marks an accepted call. Each expected row lists the result for kinds 0 to 12 in
    // one_of_each_kind order.
    const R ok = std::nullopt;
    // extend_pts takes scatter3d and line3d but refuses graph3d, surface and mesh as Structural.
    // extend_xy takes scatter, line and bars, with band as WrongKind. extend_values takes only the
    // histogram, and the three graph operations take only the two graph kinds.
    const OpCase ops[] = {
        {"extend_pts",
         [&](Plot& p, std::size_t h) { return p.extend_pts(h, pts); },
         {ok, E::Structural, ok, E::Structural, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind,
          E::WrongKind, E::WrongKind, E::WrongKind, E::Structural}},
        {"extend_xy",
         [&](Plot& p, std::size_t h) { return p.extend_xy(h, vals, vals); },
         {E::WrongKind, E::Structural, E::WrongKind, E::Structural, ok, ok, E::Structural, E::WrongKind, E::Structural,
          E::Structural, ok, E::Structural, E::Structural}},
        {"extend_values",
         [&](Plot& p, std::size_t h) { return p.extend_values(h, vals); },
         {E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind,
          E::WrongKind, E::WrongKind, ok, E::WrongKind, E::WrongKind, E::WrongKind}},
        {"extend_graph",
         [&](Plot& p, std::size_t h) { return p.extend_graph(h, pts, one_colour, {}, {}); },
         {E::WrongKind, ok, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind,
          E::WrongKind, E::WrongKind, E::WrongKind, ok, E::WrongKind}},
        {"set_graph_positions",
         [&](Plot& p, std::size_t h) { return p.set_graph_positions(h, pts); },
         {E::WrongKind, ok, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind,
          E::WrongKind, E::WrongKind, E::WrongKind, ok, E::WrongKind}},
        {"set_graph_colors",
         [&](Plot& p, std::size_t h) { return p.set_graph_colors(h, one_colour, {}); },
         {E::WrongKind, ok, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind, E::WrongKind,
          E::WrongKind, E::WrongKind, E::WrongKind, ok, E::WrongKind}},
    };
    for (const auto& oc : ops) {
        SCOPED_TRACE(oc.name);
        {
            // An empty plot reports UnknownTrace whatever the operation.
            Plot empty;
            auto r = oc.op(empty, 0);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), E::UnknownTrace);
        }
        for (std::size_t k = 0; k < 13; ++k) {
            SCOPED_TRACE(k);
            Plot p = one_of_each_kind();
            auto r = oc.op(p, k);
            EXPECT_EQ(r ? R{} : R{r.error()}, oc.expected[k]);
            if (!r) {  // an error leaves the plot unchanged
                // The plot is compared with a freshly built one, since node points and vertex
                // counts are what a partial write would change.
                EXPECT_EQ(p.node_points(), one_of_each_kind().node_points());
                EXPECT_EQ(p.vertex_count(), one_of_each_kind().vertex_count());
            }
        }
        Plot p = one_of_each_kind();
        // Handle 13 is one past the last trace.
        auto r = oc.op(p, 13);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), E::UnknownTrace);
    }
}

// ---- extenders: data and metadata ---------------------------------------------

TEST(Extenders, ExtendXyUsesBothListsWhole) {
    Plot p;
    // The scatter starts with two x and one y, and the append adds one x and two y. Both lists
    // take all their new values, three each, and the extent covers the pairs (0, 5), (1, 6) and
    // (2, 7).
    auto h = p.add_scatter2d({0, 1}, {5}, RED, 1, {}, YAxis::Y);
    const std::vector<float> xs = {2}, ys = {6, 7};
    ASSERT_TRUE(p.extend_xy(h, xs, ys));
    const auto& s = std::get<Scatter2d>(p.traces[h].kind);
    EXPECT_EQ(s.xs, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(s.ys, (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(xy(p.meta[h]).x, (Range{0, 2}));
    EXPECT_EQ(xy(p.meta[h]).y, (Range{5, 7}));
}

// Appends widen the cached metadata in place; the result must equal a full
// recomputation (error bars of the new points included).
TEST(Extenders, IncrementalMetadataEqualsRecomputation) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-100, 100);
    // v is uniform on -100..100, so about 5% of values are NaN (above 90) and 2.5% are -INF (below
    // -95).
    auto value = [&]() {
        float v = u(rng);
        if (v > 90) return NaN;
        if (v < -95) return -INF;
        return v;
    };
    Plot p;
    auto sc = p.add_scatter2d({1}, {1}, RED, 1, {}, YAxis::Y);
    auto ln = p.add_line2d({}, {}, RED, 1, {}, YAxis::Y2);
    auto s3 = p.add_scatter3d({}, RED, 1, {});
    auto l3 = p.add_line3d({}, RED, 1, {});
    auto g3 = p.add_graph3d({}, {}, {}, 1, {}, {}, {}, {});
    auto& err = std::get<Scatter2d>(p.traces[sc].kind);
    // The bars cover only the first 300 (plus) and 250 (minus) points, and x bars only 120, so
    // appends cross from points with bars to points without.
    err.y_err = ErrBars{std::vector<float>(300), std::vector<float>(250)};
    for (auto& v : err.y_err->plus) v = value();
    for (auto& v : *err.y_err->minus) v = value();
    err.x_err = ErrBars{std::vector<float>(120), std::nullopt};
    for (auto& v : err.x_err->plus) v = value();
    // The bars were written straight onto the trace, so the meta is rebuilt before the appends
    // begin.
    p.rebuild_meta(sc);

    for (std::size_t batch = 0; batch < 40; ++batch) {
        // Batch lengths cycle 0..6 for x and 0..4 for y, so the two lists often differ in length
        // and some batches are empty.
        std::vector<float> xs(batch % 7), ys(batch % 5);
        for (auto& v : xs) v = value();
        for (auto& v : ys) v = value();
        std::vector<P3> pts(batch % 4);
        for (auto& q : pts) q = {value(), value(), value()};
        ASSERT_TRUE(p.extend_xy(sc, xs, ys));
        // The line takes the same lists swapped.
        ASSERT_TRUE(p.extend_xy(ln, ys, xs));
        ASSERT_TRUE(p.extend_pts(s3, pts));
        ASSERT_TRUE(p.extend_pts(l3, pts));
        // The graph is extended with positions only: no colours, edges or labels.
        ASSERT_TRUE(p.extend_graph(g3, pts, {}, {}, {}));
    }
    for (std::size_t h : {sc, ln}) {
        SCOPED_TRACE(h);
        const TraceMeta fresh = compute_meta(p.traces[h]);
        EXPECT_EQ(xy(p.meta[h]).x, xy(fresh).x);
        EXPECT_EQ(xy(p.meta[h]).y, xy(fresh).y);
    }
    for (std::size_t h : {s3, l3, g3}) {
        SCOPED_TRACE(h);
        const TraceMeta fresh = compute_meta(p.traces[h]);
        EXPECT_EQ(xyz(p.meta[h]).min, xyz(fresh).min);
        EXPECT_EQ(xyz(p.meta[h]).max, xyz(fresh).max);
        EXPECT_EQ(p.meta[h].node_count, fresh.node_count);
        EXPECT_EQ(p.meta[h].vertex_count, fresh.vertex_count);
    }
}

TEST(Extenders, WrittenInPlaceIsTheSameAsCopiedIn) {
    // Values written straight onto the lists give the series and facts an
    // append of the same values gives; an append that throws part way leaves
    // the lists as they were, in step with their facts; a kind that cannot
    // grow so is refused without being written to.
    const std::vector<float> xs = {1, 2, NaN, 4, 3}, ys = {5, -0.0f, 7, INF, 0};
    Plot copied, written;
    for (Plot* p : {&copied, &written}) {
        p->add_line2d({0.5f}, {1}, RED, 1, {}, YAxis::Y);
        p->add_bar2d_oriented({0}, {1}, RED, Orientation::Vertical, {}, YAxis::Y);
        p->add_histogram2d({1, 2}, Bins{}, RED, {}, YAxis::Y);
    }
    // write appends the same values that the copied plot gets through extend_xy.
    const auto write = [&](std::vector<float>& to_x, std::vector<float>& to_y) {
        to_x.insert(to_x.end(), xs.begin(), xs.end());
        to_y.insert(to_y.end(), ys.begin(), ys.end());
    };
    for (const std::size_t h : {0u, 1u}) {
        SCOPED_TRACE(h);
        ASSERT_TRUE(copied.extend_xy(h, xs, ys));
        // extend_xy_by hands the callback the trace's own x and y lists and then brings the
        // metadata up to date.
        ASSERT_TRUE(written.extend_xy_by(h, write));
        const TraceMeta& a = copied.meta[h];
        const TraceMeta& b = written.meta[h];
        EXPECT_EQ(a.x_order.rising, b.x_order.rising);
        EXPECT_EQ(a.x_order.count, b.x_order.count);
        EXPECT_EQ(a.summaries.overview().lo, b.summaries.overview().lo);
        EXPECT_EQ(a.summaries.columns().levels, b.summaries.columns().levels);
        EXPECT_EQ(a.extent.index(), b.extent.index());
    }
    const auto bits = [](const std::vector<float>& v) {
        std::vector<std::uint32_t> out;
        for (const float f : v) out.push_back(std::bit_cast<std::uint32_t>(f));
        return out;
    };
    EXPECT_EQ(bits(std::get<Line2d>(copied.traces[0].kind).xs), bits(std::get<Line2d>(written.traces[0].kind).xs));
    EXPECT_EQ(bits(std::get<Line2d>(copied.traces[0].kind).ys), bits(std::get<Line2d>(written.traces[0].kind).ys));
    EXPECT_EQ(xy(copied.meta[0]).x, xy(written.meta[0]).x);
    EXPECT_EQ(xy(copied.meta[0]).y, xy(written.meta[0]).y);

    // throws writes only to x and then fails, leaving the two lists out of step unless the append
    // is undone.
    const auto throws = [&](std::vector<float>& to_x, std::vector<float>&) {
        to_x.insert(to_x.end(), xs.begin(), xs.end());
        throw std::bad_alloc();
    };
    EXPECT_THROW((void)written.extend_xy_by(0, throws), std::bad_alloc);
    const auto& line = std::get<Line2d>(written.traces[0].kind);
    // The line held 1 + 5 = 6 pairs before the throw; the five extra x values are removed, so both
    // lists and x_order.count are back at 6.
    EXPECT_EQ(line.xs.size(), 6u);
    EXPECT_EQ(line.ys.size(), 6u);
    EXPECT_EQ(written.meta[0].x_order.count, 6u);

    bool called = false;
    // The histogram at handle 2 is Structural for extend_xy_by, and the callback never runs.
    const auto r = written.extend_xy_by(2, [&](std::vector<float>&, std::vector<float>&) { called = true; });
    EXPECT_EQ(r.error(), TraceError::Structural);
    EXPECT_FALSE(called);

    // A histogram's values, the same way.
    ASSERT_TRUE(copied.extend_values(2, xs));
    ASSERT_TRUE(
        written.extend_values_by(2, [&](std::vector<float>& to) { to.insert(to.end(), xs.begin(), xs.end()); }));
    EXPECT_EQ(bits(copied.traces[2].as<Histogram2d>()->values), bits(written.traces[2].as<Histogram2d>()->values));
    ASSERT_TRUE(written.meta[2].bins);
    EXPECT_EQ(copied.meta[2].bins->counts, written.meta[2].bins->counts);
    EXPECT_EQ(xy(copied.meta[2]).x, xy(written.meta[2]).x);
    const auto throws_values = [&](std::vector<float>& to) {
        to.insert(to.end(), xs.begin(), xs.end());
        throw std::bad_alloc();
    };
    EXPECT_THROW((void)written.extend_values_by(2, throws_values), std::bad_alloc);
    // 2 initial values plus 5 appended; the values from the throwing append are gone.
    EXPECT_EQ(written.traces[2].as<Histogram2d>()->values.size(), 7u);
    // Handle 0 is a line, which is WrongKind for values.
    const auto wrong = written.extend_values_by(0, [&](std::vector<float>&) { called = true; });
    EXPECT_EQ(wrong.error(), TraceError::WrongKind);
    EXPECT_FALSE(called);

    // 3D points, the same way.
    const std::vector<P3> pts = {{1, 2, 3}, {NaN, 0, -0.0f}, {-4, INF, 5}};
    for (Plot* p : {&copied, &written}) {
        p->add_scatter3d({{0, 0, 0}}, RED, 1, {});
        p->add_line3d({{0, 0, 0}}, RED, 1, {});
    }
    // Handles 3 and 4 are the Scatter3d and Line3d just added.
    for (const std::size_t h : {3u, 4u}) {
        SCOPED_TRACE(h);
        ASSERT_TRUE(copied.extend_pts(h, pts));
        ASSERT_TRUE(
            written.extend_pts_by(h, [&](std::vector<P3>& to) { to.insert(to.end(), pts.begin(), pts.end()); }));
        EXPECT_EQ(xyz(copied.meta[h]).min, xyz(written.meta[h]).min);
        EXPECT_EQ(xyz(copied.meta[h]).max, xyz(written.meta[h]).max);
        EXPECT_EQ(copied.meta[h].vertex_count, written.meta[h].vertex_count);
        EXPECT_EQ(copied.meta[h].node_count, written.meta[h].node_count);
    }
    const auto throws_points = [&](std::vector<P3>& to) {
        to.insert(to.end(), pts.begin(), pts.end());
        throw std::bad_alloc();
    };
    EXPECT_THROW((void)written.extend_pts_by(3, throws_points), std::bad_alloc);
    // 1 initial point plus 3 appended; the throwing append left nothing behind.
    EXPECT_EQ(written.traces[3].as<Scatter3d>()->points.size(), 4u);
    // Handle 0 is a 2D series, which is WrongKind for points.
    const auto flat = written.extend_pts_by(0, [&](std::vector<P3>&) { called = true; });
    EXPECT_EQ(flat.error(), TraceError::WrongKind);
    EXPECT_FALSE(called);
}

TEST(Extenders, BarsAndHistogramsRecomputeKeepingFlags) {
    Plot p;
    auto b = p.add_bar2d_oriented({0, 2}, {1, 1}, RED, Orientation::Vertical, {}, YAxis::Y);
    // The bar trace is muted before the append, to check that the recompute keeps the flag.
    ASSERT_TRUE(p.toggle_muted(b));
    const std::vector<float> xs = {2.5f}, hs = {-4};
    ASSERT_TRUE(p.extend_xy(b, xs, hs));
    EXPECT_TRUE(p.meta[b].muted);
    // The new position halves the gap, so every bar narrows.
    EXPECT_EQ(padded(p.meta[b]).pad_x, static_cast<double>(0.2f));
    // The low end is position 0 minus the new half width of 0.2.
    EXPECT_NEAR(padded(p.meta[b]).x.lo, -0.2, 1e-7);
    EXPECT_EQ(padded(p.meta[b]).y, (Range{-4, 1}));

    auto h = p.add_histogram2d({1, 2, 3}, Bins::with_count(2), RED, {}, YAxis::Y);
    ASSERT_TRUE(p.set_visible(h, false));
    // 9 lies past the two bins built over 1..3, so the bins are built again over 1..9: two bins of
    // width 4 hold 1, 2, 3 and then 9, while NaN is not counted.
    const std::vector<float> more = {9, NaN};
    ASSERT_TRUE(p.extend_values(h, more));
    EXPECT_FALSE(p.meta[h].visible);
    ASSERT_TRUE(p.meta[h].bins);
    EXPECT_EQ(p.meta[h].bins->counts, (std::vector<std::uint32_t>{3, 1}));
    EXPECT_EQ(xy(p.meta[h]).x, (Range{1, 9}));
}

TEST(Extenders, SeriesInOrderExtendTheirFactsExactly) {
    // Appends in batches of every size: positions in order (with repeats,
    // both zeros, NaN and infinite values), then one out of order. The
    // cached order, overview, bar extent and width must be exactly what a
    // recomputation gives at every step.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float x = -3.0f;
    // About 3% of x values are NaN, about 17% repeat the last x, and the rest rise by up to 0.5.
    // The step that would come within 1 of zero from below lands exactly on -0, so -0 appears as a
    // position once.
    const auto next_x = [&]() {
        const float roll = u(rng);
        if (roll < 0.03f) return NaN;
        if (roll < 0.2f) return x;  // a repeat
        x = x < 0.0f && x + 1.0f >= 0.0f ? -0.0f : x + u(rng) * 0.5f;
        return x;
    };
    Plot p;
    const auto bar = p.add_bar2d_oriented({}, {}, RED, Orientation::Vertical, {}, YAxis::Y);
    const auto flat = p.add_bar2d_oriented({}, {}, RED, Orientation::Horizontal, {}, YAxis::Y);
    const auto line = p.add_line2d({}, {}, RED, 1, {}, YAxis::Y);
    const auto dots = p.add_scatter2d({}, {}, RED, 1, {}, YAxis::Y);
    const auto check = [&](std::size_t h) {
        const TraceMeta fresh = compute_meta(p.traces[h]);
        const TraceMeta& m = p.meta[h];
        EXPECT_EQ(m.x_order.rising, fresh.x_order.rising);
        EXPECT_EQ(m.x_order.count, fresh.x_order.count);
        EXPECT_EQ(m.summaries.overview().lo, fresh.summaries.overview().lo);
        EXPECT_EQ(m.summaries.overview().hi, fresh.summaries.overview().hi);
        EXPECT_EQ(m.summaries.overview().flags, fresh.summaries.overview().flags);
        EXPECT_EQ(m.summaries.overview().rows, fresh.summaries.overview().rows);
        // Bars get a padded extent, checked against a reference built from bar_halfwidth and the
        // finite pairs: on the x side for vertical bars and on the y side for horizontal ones.
        if (const auto* e = std::get_if<ExtentXyPadded>(&fresh.extent)) {
            // The width and positions as the sorting reference has them.
            const Bar2d& b = *p.traces[h].as<Bar2d>();
            const double w = bar_halfwidth(b.xs);
            Range pos;
            for (std::size_t k = 0; k < std::min(b.xs.size(), b.heights.size()); ++k)
                if (std::isfinite(b.xs[k]) && std::isfinite(b.heights[k])) pos.take(b.xs[k] - w), pos.take(b.xs[k] + w);
            const bool upright = b.orientation == Orientation::Vertical;
            EXPECT_EQ(upright ? e->pad_x : e->pad_y, w);
            EXPECT_EQ(upright ? e->x : e->y, pos);
            EXPECT_EQ(padded(m).x, e->x);
            EXPECT_EQ(padded(m).y, e->y);
            EXPECT_EQ(padded(m).pad_x, e->pad_x);
            EXPECT_EQ(padded(m).pad_y, e->pad_y);
        } else {
            EXPECT_EQ(xy(m).x, xy(fresh).x);
            EXPECT_EQ(xy(m).y, xy(fresh).y);
        }
    };
    for (int batch = 0; batch < 60; ++batch) {
        // x batches run from 0 to 56 values in steps of 7 and y batches from 0 to 44 in steps of
        // 11, so a batch often has unpaired values on one side.
        std::vector<float> xs(static_cast<std::size_t>(batch % 9) * 7), ys(static_cast<std::size_t>(batch % 5) * 11);
        for (auto& v : xs) v = next_x();
        for (auto& v : ys) v = u(rng) < 0.05f ? INF : (u(rng) - 0.5f) * 10.0f;
        if (batch == 45) xs.push_back(-100.0f);  // out of order: recomputed from here on
        for (std::size_t h : {bar, flat, line, dots}) {
            SCOPED_TRACE(std::to_string(batch) + " trace " + std::to_string(h));
            ASSERT_TRUE(p.extend_xy(h, xs, ys));
            check(h);
        }
    }
    // Once -100 has come after larger positions, the order stays not rising.
    EXPECT_FALSE(p.meta[bar].x_order.rising);
}

TEST(Extenders, HistogramsCountAppendsInsideTheirBinsExactly) {
    // Batches mostly inside the values binned so far (counted into the
    // bins), now and then one past them or a lone extreme (binned again):
    // the bins and extent must be what binning every value gives.
    struct Case {
        const char* name;
        Bins rule;
    };
    const Case cases[] = {
        {"count", Bins::with_count(7)},
        {"width", Bins::with_width(0.37)},
        {"one bin", Bins::with_count(1)},
        {"automatic", Bins::automatic()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(29);
        std::uniform_real_distribution<float> u(-3.0f, 3.0f);
        Plot p;
        // The starting values include both zeros, so the lower bin edge starts at a zero.
        const auto h = p.add_histogram2d({-3.0f, 3.0f, -0.0f, 0.0f}, c.rule, RED, {}, YAxis::Y);
        for (int batch = 0; batch < 50; ++batch) {
            std::vector<float> vs(static_cast<std::size_t>(batch % 6) * 9);
            for (auto& v : vs) v = u(rng);
            // NaN and -INF must neither be counted nor widen the bins.
            if (batch % 11 == 5) vs.push_back(NaN), vs.push_back(-INF);
            if (batch % 13 == 12) vs.push_back(static_cast<float>(batch));  // past the last bin
            ASSERT_TRUE(p.extend_values(h, vs));
            // The reference bins every value again with the same rule.
            const HistBins want = bin_values(p.traces[h].as<Histogram2d>()->values, c.rule);
            ASSERT_TRUE(p.meta[h].bins);
            EXPECT_EQ(p.meta[h].bins->counts, want.counts);
            EXPECT_EQ(p.meta[h].bins->lo, want.lo);
            EXPECT_EQ(p.meta[h].bins->width, want.width);
            EXPECT_EQ(xy(p.meta[h]).x, xy(compute_meta(p.traces[h])).x);
            EXPECT_EQ(xy(p.meta[h]).y, xy(compute_meta(p.traces[h])).y);
        }
    }
}

TEST(Extenders, LongHistogramAppendsCountOnThePoolExactly) {
    // Appends long enough to be counted in pieces on the pool: inside the
    // bins (counted), with one value past them in the last piece only
    // (binned again), and the range of the values kept with the sign of the
    // first zero at each end.
    const unsigned before = worker_threads();
    set_worker_threads(4);
    // 2^18 = 262144 values per append, long enough to be counted in pieces.
    const std::size_t n = std::size_t{1} << 18;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (const Bins rule : {Bins::with_count(9), Bins::with_width(0.25)}) {
        Plot p;
        // The starting values -0, 4 and +0 place the bins over 0..4, with -0 as the first zero.
        const auto h = p.add_histogram2d({-0.0f, 4.0f, 0.0f}, rule, RED, {}, YAxis::Y);
        std::vector<float> vs(n);
        for (auto& v : vs) v = u(rng) + 2.0f;  // [0, 4]: inside
        vs[n / 3] = NaN;
        // A +0 at the very end must not replace the -0 low end.
        vs[n - 1] = 0.0f;
        ASSERT_TRUE(p.extend_values(h, vs));
        for (auto& v : vs) v = u(rng) + 2.0f;
        vs[n - 2] = 7.0f;  // past the last bin, in the last piece
        ASSERT_TRUE(p.extend_values(h, vs));
        const auto& values = p.traces[h].as<Histogram2d>()->values;
        const HistBins want = bin_values(values, rule);
        ASSERT_TRUE(p.meta[h].bins);
        EXPECT_EQ(p.meta[h].bins->counts, want.counts);
        EXPECT_EQ(p.meta[h].bins->lo, want.lo);
        Range plain;
        for (const float v : values)
            if (std::isfinite(v)) plain.take(v);
        // The low end is compared as bits, since it must stay the -0 of the first value.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(p.meta[h].hist_values.lo), std::bit_cast<std::uint64_t>(plain.lo));
        EXPECT_EQ(p.meta[h].hist_values.hi, plain.hi);
        EXPECT_EQ(xy(p.meta[h]).x, xy(compute_meta(p.traces[h])).x);
        EXPECT_EQ(xy(p.meta[h]).y, xy(compute_meta(p.traces[h])).y);
    }
    set_worker_threads(before);
}

TEST(Extenders, SelectionAndHoverFollowShiftedIndices) {
    struct Case {
        const char* name;
        std::optional<Element> before;
        std::optional<Element> after;
        bool extend_graph2d;  // else: extend the Scatter3d by 2 points
    };
    // Traces: Scatter3d (3 nodes), Graph2d (2 nodes, 2 edges), Graph3d (4 nodes, 1 edge).
    // Node blocks [0,3) [3,5) [5,9); edge blocks [0,2) [2,3).
    const Case cases[] = {
        {"node inside the grown scatter stays", Element::node(2), Element::node(2), false},
        {"later node moves by the points added", Element::node(5), Element::node(7), false},
        {"edges do not move for points", Element::edge(0), Element::edge(0), false},
        {"graph node before the block end stays", Element::node(4), Element::node(4), true},
        {"later node moves by one", Element::node(5), Element::node(6), true},
        {"later edge moves by one", Element::edge(2), Element::edge(3), true},
        {"own edge stays", Element::edge(1), Element::edge(1), true},
        {"nothing selected", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        auto s = p.add_scatter3d({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, RED, 1, {});
        auto g2 = p.add_graph2d({{0, 0}, {1, 1}}, {"a", "b"}, {RED, RED}, {{0, 1}, {1, 0}}, true, {}, {}, {}, {});
        p.add_graph3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, {{0, 1}}, 1, {}, {}, {}, {});
        p.selected = c.before;
        p.hovered = c.before;
        // The Graph2d gains one node, so node block [3,5) becomes [3,6), and one edge, so edge
        // block [0,2) becomes [0,3). Otherwise the scatter gains two nodes, which shifts every
        // later node by 2.
        if (c.extend_graph2d) {
            const std::vector<P3> pos = {{5, 5, 9}};
            const std::vector<EdgeIdx> edges = {{0, 2}};
            ASSERT_TRUE(p.extend_graph(g2, pos, {}, edges, {}));
        } else {
            const std::vector<P3> pos = {{5, 5, 5}, {6, 6, 6}};
            ASSERT_TRUE(p.extend_pts(s, pos));
        }
        // Selection and hover shift in the same way.
        EXPECT_EQ(p.selected, c.after);
        EXPECT_EQ(p.hovered, c.after);
    }
}

TEST(Extenders, Graph2dExtensionDropsZAndAlignsLabels) {
    Plot p;
    // Only one label for two nodes: a new label must still land on the new node.
    auto g = p.add_graph2d({{0, 0}, {1, 1}}, {"a"}, {RED, RED}, {}, false, {}, {}, {}, {});
    // The new positions lose their z. The NaN position stays a node but does not widen the extent,
    // which ends at 0..5 by 0..8.
    const std::vector<P3> pos = {{4, 8, 100}, {NaN, 0, 0}, {5, 5, 5}};
    const std::vector<std::string> labels = {"c", "d"};
    ASSERT_TRUE(p.extend_graph(g, pos, {}, {}, labels));
    const auto& t = std::get<Graph2d>(p.traces[g].kind);
    EXPECT_EQ(t.positions.size(), 5u);
    EXPECT_EQ(t.positions[2], (P2{4, 8}));
    // The single existing label is padded with "" to cover both old nodes, the new labels land on
    // the first two new nodes, and the third new node gets "".
    EXPECT_EQ(t.labels, (std::vector<std::string>{"a", "", "c", "d", ""}));
    EXPECT_EQ(p.meta[g].node_count, 5u);
    EXPECT_EQ(xy(p.meta[g]).x, (Range{0, 5}));
    EXPECT_EQ(xy(p.meta[g]).y, (Range{0, 8}));
}

TEST(Extenders, Graph3dExtensionWidensInPlace) {
    Plot p;
    auto g = p.add_graph3d({{0, 0, 0}}, {RED}, {}, 1, std::vector<float>{3}, {}, {}, {});
    const std::vector<P3> pos = {{2, -1, INF}};
    const std::vector<Rgb> cols = {RED, RED, RED};  // counts are not checked
    const std::vector<EdgeIdx> edges = {{0, 1}, {1, 7}};
    // Node colours grow by all three given (1 + 3 = 4), and edge {1, 7} is kept although node 7
    // does not exist.
    ASSERT_TRUE(p.extend_graph(g, pos, cols, edges, {}));
    const auto& t = std::get<Graph3d>(p.traces[g].kind);
    EXPECT_EQ(t.node_colors.size(), 4u);
    EXPECT_EQ(t.edges.size(), 2u);
    EXPECT_EQ(t.node_sizes->size(), 1u);  // styles a prefix; new nodes take the default
    EXPECT_EQ(p.meta[g].node_count, 2u);
    // The extent is per axis, so the infinite z of the new node is skipped while its x and y still
    // widen.
    EXPECT_EQ(xyz(p.meta[g]).min, (P3{0, -1, 0}));
    EXPECT_EQ(xyz(p.meta[g]).max, (P3{2, 0, 0}));
    EXPECT_EQ(p.traces[g].edge_count(), 2u);
}

TEST(GraphSetters, PositionsAndColours) {
    Plot p;
    auto g = p.add_graph2d({{0, 0}, {1, 1}}, {"a", "b"}, {RED, RED}, {{0, 1}}, false, {}, {}, {}, {});
    const std::vector<P3> short_list = {{9, 9, 9}};
    // A position list shorter than the node count is refused and the positions stay as they were.
    EXPECT_EQ(p.set_graph_positions(g, short_list).error(), TraceError::LengthMismatch);
    EXPECT_EQ(std::get<Graph2d>(p.traces[g].kind).positions[0], (P2{0, 0}));
    const std::vector<P3> moved = {{10, 20, 30}, {12, 20, 0}};
    ASSERT_TRUE(p.set_graph_positions(g, moved));
    EXPECT_EQ(std::get<Graph2d>(p.traces[g].kind).positions[1], (P2{12, 20}));
    // Both nodes now sit at y 20, so the y extent is widened by 0.5 on each side.
    EXPECT_EQ(xy(p.meta[g]).y, (Range{19.5, 20.5}));

    const Rgb blue{0, 0, 255};
    EXPECT_EQ(p.set_graph_colors(g, {blue}, {}).error(), TraceError::LengthMismatch);
    // The graph has one edge, so an empty edge colour list does not match it.
    EXPECT_EQ(p.set_graph_colors(g, {blue, blue}, std::vector<Rgb>{}).error(), TraceError::LengthMismatch);
    EXPECT_EQ(std::get<Graph2d>(p.traces[g].kind).node_colors[0], RED);
    ASSERT_TRUE(p.set_graph_colors(g, {blue, blue}, std::vector<Rgb>{blue}));
    EXPECT_EQ(std::get<Graph2d>(p.traces[g].kind).edge_colors->at(0), blue);
    // std::nullopt removes the edge colours.
    ASSERT_TRUE(p.set_graph_colors(g, {blue, RED}, std::nullopt));
    EXPECT_FALSE(std::get<Graph2d>(p.traces[g].kind).edge_colors);
}

TEST(PlotQueries, NodePointsInFlatOrder) {
    Plot p;
    p.add_graph2d({{1, 2}}, {""}, {}, {}, false, {}, {}, {}, {});
    p.add_line3d({{9, 9, 9}}, RED, 1, {});
    auto s = p.add_scatter3d({{3, 4, 5}}, RED, 1, {});
    ASSERT_TRUE(p.set_visible(s, false));  // hidden traces keep their numbers
    p.add_graph3d({{6, 7, 8}}, {}, {}, 1, {}, {}, {}, {});
    // Only graph and scatter nodes are listed, in trace order, with the Graph2d node at z 0. The
    // line's point is skipped, and the hidden scatter is still included.
    EXPECT_EQ(p.node_points(), (std::vector<P3>{{1, 2, 0}, {3, 4, 5}, {6, 7, 8}}));
    // Each of the four traces contributes one vertex, the line included.
    EXPECT_EQ(p.vertex_count(), 4u);
}

TEST(PlotModel, CloneIsDeep) {
    Plot p;
    p.add_scatter2d({1, 2}, {3, 4}, RED, 1, "s", YAxis::Y);
    p.title = "t";
    p.camera.yaw = 2;
    p.selected = Element::edge(3);
    p.barmode = BarMode::Stack;
    p.ink = RED;
    Plot c = p.clone();
    // Extending the clone must leave the original's data and metadata as they were.
    ASSERT_TRUE(c.extend_xy(0, std::vector<float>{5}, std::vector<float>{6}));
    c.title = "u";
    EXPECT_EQ(std::get<Scatter2d>(p.traces[0].kind).xs.size(), 2u);
    EXPECT_EQ(xy(p.meta[0]).x, (Range{1, 2}));
    EXPECT_EQ(p.title, "t");
    EXPECT_EQ(c.camera.yaw, 2);
    EXPECT_EQ(c.selected, Element::edge(3));
    EXPECT_EQ(c.barmode, BarMode::Stack);
    EXPECT_EQ(c.ink, RED);
}

}  // namespace
}  // namespace vexlor_core
