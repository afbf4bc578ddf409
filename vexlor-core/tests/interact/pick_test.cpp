// Picking and hover: nearest node and edge with their tie rules and flat
// numbering, node-or-edge, 2D node drags with pan compensation, and the
// crosshair's sample snapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/projection.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {
namespace {

constexpr std::size_t W = 800, H = 480;
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

std::size_t add_graph(Plot& p, std::vector<P2> pos, std::vector<EdgeIdx> edges = {},
                      std::optional<std::vector<NodeShape>> shapes = std::nullopt) {
    std::vector<std::string> labels(pos.size(), "node");
    return p.add_graph2d(std::move(pos), std::move(labels), {}, std::move(edges), true, std::move(shapes), std::nullopt,
                         std::nullopt, std::nullopt);
}

// Pixel centre and box of node i of graph trace h in a W x H frame.
NodeBox box_of(const Plot& p, std::size_t h, std::size_t i) {
    return graph2d_boxes(p.traces, h, layout_2d(p, W, H))[i];
}

// ---- 3D ---------------------------------------------------------------------------------

TEST(Pick3d, TiesHiddenTracesAndEdges) {
    Plot p;
    p.add_scatter3d({{0, 0, 0}, {1, 1, 1}}, Rgb{}, 1.0f, std::nullopt);
    p.add_line2d({0, 1}, {0, 1}, Rgb{}, 1.0f, std::nullopt, YAxis::Y);  // takes no numbers
    p.add_graph3d({{1, 1, 1}, {0, 0, 0}, {1, 0, 0}}, {}, {{0, 2}, {1, 1}, {0, 9}}, 1.0f, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt);
    const Projector pr = projector(p, W, H, 1.0);
    const P3 a = pr.project({1, 1, 1});
    const P3 b = pr.project({1, 0, 0});

    // Nodes 1 (scatter) and 2 (graph) share a point: the later one wins.
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), a[0], a[1], 3.0f), 2u);
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), a[0] + 100, a[1], 3.0f), std::nullopt);
    // Edge 0 of the graph runs from (1,1,1) to (1,0,0); the middle of it is hit.
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1.0f), 0u);
    // Edge 1 joins a node to itself: the distance to that one pixel.
    const P3 o = pr.project({0, 0, 0});
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), o[0] + 2, o[1], 2.5f), 1u);
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), o[0] + 2, o[1], 1.5f), std::nullopt);

    // Hiding the graph leaves the scatter's node 1.
    ASSERT_TRUE(p.set_visible(2, false).has_value());
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), a[0], a[1], 3.0f), 1u);
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1.0f), std::nullopt);
    // Muting the scatter: nothing is left.
    ASSERT_TRUE(p.toggle_muted(0).has_value());
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), a[0], a[1], 3.0f), std::nullopt);
    // The 3D numbering skips 2D graphs: a Graph2d trace in a 3D plot takes no numbers.
    Plot q;
    q.add_graph2d({{0, 0}}, {"a"}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    q.add_scatter3d({{0, 0, 0}}, Rgb{}, 1.0f, std::nullopt);
    const P3 c = projector(q, W, H, 1.0).project({0, 0, 0});
    EXPECT_EQ(pick(q, frame_geometry(q, W, H), c[0], c[1], 1.0f), 0u);
    EXPECT_EQ(pick_element(q, frame_geometry(q, W, H), c[0], c[1], 1.0f, 1.0f), Element::node(0));
}

// ---- 2D nodes ----------------------------------------------------------------------------

TEST(Pick2d, BoxesRadiusAndNumbering) {
    Plot p;
    add_graph(p, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});  // hidden below: nodes 0..4
    add_graph(p, {{0, 0}, {4, 3}, {0.3f, 0}}, {}, std::vector{NodeShape::Rounded, NodeShape::Ellipse});
    ASSERT_TRUE(p.set_visible(0, false).has_value());
    // Fixed ranges: no graph fitting, so boxes may overlap.
    p.x_range = Window{-1, 5};
    p.y_range = Window{-1, 4};
    const NodeBox b0 = box_of(p, 1, 0);
    const NodeBox b1 = box_of(p, 1, 1);
    const NodeBox b2 = box_of(p, 1, 2);
    const auto f = [](double v) { return static_cast<float>(v); };
    struct Case {
        const char* name;
        float x, y, radius;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {"inside a box: distance 0", f(b1.cx + b1.hw - 1), f(b1.cy), 0.0f, 6},
        {"within the radius of the box", f(b1.cx + b1.hw + 3), f(b1.cy), 3.01f, 6},
        {"just beyond the radius", f(b1.cx + b1.hw + 3), f(b1.cy), 2.99f, std::nullopt},
        {"corner of an ellipse's box", f(b1.cx - b1.hw), f(b1.cy - b1.hh), 0.0f, 6},
        {"hidden trace keeps its numbers", f(b0.cx), f(b0.cy - b0.hh - 1), 1.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick(p, frame_geometry(p, W, H), c.x, c.y, c.radius), c.want);
    }
    // Nodes 5 and 7 overlap: inside both boxes the later one wins, even where
    // node 5's centre is nearer.
    const float between = f((b0.cx + b2.cx) / 2 - 1);
    ASSERT_LT(std::fabs(between - b0.cx), std::fabs(between - b2.cx));
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), between, f(b0.cy), 0.0f), 7u);
    // NaN radius or pointer: nothing.
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), f(b1.cx), f(b1.cy), NaNf), std::nullopt);
    EXPECT_EQ(pick(p, frame_geometry(p, W, H), NaNf, f(b1.cy), 5.0f), std::nullopt);
}

TEST(Pick2d, EdgesAndElements) {
    Plot p;
    add_graph(p, {{0, 0}, {10, 0}, {10, 10}}, {{0, 1}, {0, 1}, {1, 2}, {2, 2}});
    const NodeBox b0 = box_of(p, 0, 0);
    const NodeBox b1 = box_of(p, 0, 1);
    const auto mid_x = static_cast<float>((b0.cx + b1.cx) / 2), mid_y = static_cast<float>(b0.cy);
    // Two identical edges: the later one.
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), mid_x, mid_y + 2, 2.0f), 1u);
    EXPECT_EQ(pick_edge(p, frame_geometry(p, W, H), mid_x, mid_y + 2, 1.9f), std::nullopt);
    // Only nodes within their radius count; the edge pair answers otherwise.
    EXPECT_EQ(pick_element(p, frame_geometry(p, W, H), mid_x, mid_y + 2, 5.0f, 2.0f), Element::edge(1));
    // A node within its radius beats a nearer edge.
    const auto nx = static_cast<float>(b0.cx + b0.hw + 4);
    EXPECT_EQ(pick_element(p, frame_geometry(p, W, H), nx, mid_y, 4.5f, 10.0f), Element::node(0));
    EXPECT_EQ(pick_element(p, frame_geometry(p, W, H), nx, mid_y, 3.5f, 10.0f), Element::edge(1));
    EXPECT_EQ(pick_element(p, frame_geometry(p, W, H), mid_x, mid_y + 50, 3.0f, 3.0f), std::nullopt);
    // Muted graph: nothing.
    ASSERT_TRUE(p.toggle_muted(0).has_value());
    EXPECT_EQ(pick_element(p, frame_geometry(p, W, H), mid_x, mid_y, 100.0f, 100.0f), std::nullopt);
}

TEST(Pick2d, EdgeShortcutMatchesFullScan) {
    // Routed edges over a spread of nodes: every pixel of a coarse grid gets
    // the same answer as measuring every edge path (no early rejection).
    Plot p;
    std::vector<P2> pos;
    std::vector<EdgeIdx> edges;
    for (int i = 0; i < 30; ++i) pos.push_back({static_cast<float>(i % 6) * 3, static_cast<float>(i / 6) * 2});
    for (std::uint32_t i = 0; i + 7 < 30; i += 2) edges.push_back({i, i + 7});
    add_graph(p, pos, edges);
    auto* g = p.traces[0].as<Graph2d>();
    g->route_points = {{1, 7}, {14, 7}, {8, -1}};
    g->route_starts = {0, 2};
    p.rebuild_meta(0);
    const Layout2d l = layout_2d(p, W, H);
    const auto boxes = graph2d_boxes(p.traces, 0, l);
    for (int y = 0; y < static_cast<int>(H); y += 7)
        for (int x = 0; x < static_cast<int>(W); x += 7) {
            const float r = 6.0f;
            std::optional<std::size_t> want;
            float best = r * r;
            for (std::size_t e = 0; e < g->edges.size(); ++e) {
                const auto path = graph2d_edge_path(p.traces, 0, boxes, 0.0, l, e);
                if (!path) continue;
                for (std::size_t k = 0; k + 1 < path->size(); ++k) {
                    const float d =
                        segment_dist2(static_cast<float>(x), static_cast<float>(y), static_cast<float>((*path)[k][0]),
                                      static_cast<float>((*path)[k][1]), static_cast<float>((*path)[k + 1][0]),
                                      static_cast<float>((*path)[k + 1][1]));
                    if (d <= best) best = d, want = e;
                }
            }
            ASSERT_EQ(pick_edge(p, frame_geometry(p, W, H), static_cast<float>(x), static_cast<float>(y), r), want)
                << x << "," << y;
        }
}

TEST(PickSegment, Distance) {
    EXPECT_FLOAT_EQ(segment_dist2(5, 3, 0, 0, 10, 0), 9.0f);
    EXPECT_FLOAT_EQ(segment_dist2(-3, 4, 0, 0, 10, 0), 25.0f);  // beyond A: to A
    EXPECT_FLOAT_EQ(segment_dist2(13, 4, 0, 0, 10, 0), 25.0f);  // beyond B: to B
    EXPECT_FLOAT_EQ(segment_dist2(3, 4, 0, 0, 0, 0), 25.0f);    // A = B
}

// ---- node drag ----------------------------------------------------------------------------

TEST(DragNode, CompensatesThePan) {
    Plot p;
    add_graph(p, {{0, 0}, {1, 0}, {0.5f, 1}}, {{0, 1}, {1, 2}});
    const Layout2d l0 = layout_2d(p, W, H);
    const double old_px = l0.map.x_px(0.5), old_py = l0.map.y_px(1.0);
    // Far beyond the data extent: the frame refits, the pan takes it up.
    const auto moved = drag_node(p, frame_geometry(p, W, H), 2, 300.0f, -40.0f);
    ASSERT_TRUE(moved.has_value());
    const P2 now = p.traces[0].as<Graph2d>()->positions[2];
    EXPECT_EQ(now[0], moved->first);
    EXPECT_EQ(now[1], moved->second);
    const Layout2d l1 = layout_2d(p, W, H);
    EXPECT_NEAR(l1.map.x_px(0.5), old_px, 1e-6);
    EXPECT_NEAR(l1.map.y_px(1.0), old_py, 1e-6);
    // The new position lies where the pointer took it in the old frame.
    EXPECT_NEAR(l0.map.x_px(moved->first), old_px + 300.0, 1e-3);
    EXPECT_NEAR(l0.map.y_px(moved->second), old_py - 40.0, 1e-3);
    // The cached extent follows the node.
    EXPECT_EQ(std::get<ExtentXy>(p.meta[0].extent).x.hi, static_cast<double>(moved->first));
}

TEST(DragNode, Refusals) {
    struct Case {
        const char* name;
        std::size_t flat;
        float dx;
    };
    const Case cases[] = {
        {"index past the nodes", 9, 5.0f},
        {"node with a NaN position", 2, 5.0f},
        {"NaN delta", 0, NaNf},
        {"infinite delta", 0, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        add_graph(p, {{0, 0}, {1, 0}, {NaNf, 1}});
        const Camera before = p.camera;
        EXPECT_EQ(drag_node(p, frame_geometry(p, W, H), c.flat, c.dx, 1.0f), std::nullopt);
        EXPECT_EQ(p.traces[0].as<Graph2d>()->positions[0], (P2{0, 0}));
        EXPECT_EQ(p.camera.pan_x, before.pan_x);
    }
    // Any node of a 3D plot: none.
    Plot p3;
    p3.add_scatter3d({{0, 0, 0}}, Rgb{}, 1.0f, std::nullopt);
    add_graph(p3, {{0, 0}});
    EXPECT_EQ(drag_node(p3, frame_geometry(p3, W, H), 0, 1.0f, 1.0f), std::nullopt);
    EXPECT_EQ(drag_node(p3, frame_geometry(p3, W, H), 1, 1.0f, 1.0f), std::nullopt);
}

// ---- hover snapping ----------------------------------------------------------------------

TEST(HoverSnap, Candidates) {
    struct Case {
        const char* name;
        void (*build)(Plot&);
        std::optional<Window> window;
        double x;
        std::optional<float> want;
    };
    const Case cases[] = {
        {"no traces", [](Plot&) {}, std::nullopt, 1.0, std::nullopt},
        {"nearest line sample",
         [](Plot& p) {
             p.add_line2d({0, 1, 2, 3}, {0, 0, 0, 0}, {}, 1, {}, YAxis::Y);
         },
         std::nullopt, 1.4, 1.0f},
        {"equally near: the first met wins",
         [](Plot& p) {
             p.add_line2d({3, 1}, {0, 0}, {}, 1, {}, YAxis::Y);
         },
         std::nullopt, 2.0, 3.0f},
        {"tie across traces: the earlier trace",
         [](Plot& p) {
             p.add_scatter2d({1}, {0}, {}, 1, {}, YAxis::Y);
             p.add_scatter2d({3}, {0}, {}, 1, {}, YAxis::Y);
         },
         std::nullopt, 2.0, 1.0f},
        {"window ignores samples outside",
         [](Plot& p) {
             p.add_line2d({0, 5, 10}, {0, 0, 0}, {}, 1, {}, YAxis::Y);
         },
         Window{4, 10}, 1.0, 5.0f},
        {"window ends count as inside",
         [](Plot& p) {
             p.add_line2d({0, 4, 10}, {0, 0, 0}, {}, 1, {}, YAxis::Y);
         },
         Window{4, 10}, 0.0, 4.0f},
        {"no sample inside the window",
         [](Plot& p) {
             p.add_line2d({0, 10}, {0, 0}, {}, 1, {}, YAxis::Y);
         },
         Window{4, 6}, 5.0, std::nullopt},
        {"horizontal bars are never candidates",
         [](Plot& p) {
             p.add_bar2d_oriented({5}, {1}, {}, Orientation::Horizontal, {}, YAxis::Y);
             p.add_bar2d_oriented({9}, {1}, {}, Orientation::Vertical, {}, YAxis::Y);
         },
         std::nullopt, 5.0, 9.0f},
        {"non-finite samples skipped",
         [](Plot& p) {
             p.add_line2d({NaNf, 7}, {0, 0}, {}, 1, {}, YAxis::Y);
         },
         std::nullopt, 0.0, 7.0f},
        {"hidden traces skipped",
         [](Plot& p) {
             p.add_line2d({1}, {0}, {}, 1, {}, YAxis::Y);
             p.add_line2d({8}, {0}, {}, 1, {}, YAxis::Y);
             (void)p.set_visible(0, false);
         },
         std::nullopt, 1.0, 8.0f},
        {"band and heatmap columns",
         [](Plot& p) {
             p.add_band2d({2}, {0}, {1}, {}, {}, YAxis::Y);
             p.add_heatmap2d({4, 6}, {0}, {1, 2}, Colormap::Viridis, {});
         },
         std::nullopt, 5.5, 6.0f},
        {"histogram bin centres",
         [](Plot& p) {
             p.add_histogram2d({0, 1, 2, 3, 4}, Bins::with_count(2), {}, {}, YAxis::Y);
         },
         std::nullopt, 0.0, 1.0f},
        {"boxes and graphs are no candidates",
         [](Plot& p) {
             p.add_box2d({1, 2, 3}, {0}, {}, Orientation::Vertical, {}, YAxis::Y);
             add_graph(p, {{0, 0}});
         },
         std::nullopt, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.build(p);
        p.x_window = c.window;
        EXPECT_EQ(hover2d_snap(p, c.x), c.want);
    }
    // Histogram centres from the cache and from fresh binning agree.
    Plot h;
    h.add_histogram2d({0.1f, 0.7f, 2.3f}, Bins::with_count(3), {}, {}, YAxis::Y);
    const auto cached = hover2d_snap(h, 1.0);
    h.meta[0].bins.reset();
    EXPECT_EQ(hover2d_snap(h, 1.0), cached);
}

// For x values in order the snap and the readout's rows are found by
// bisection; they must be those of scanning every sample (the reference,
// reached by taking the order's word away): ties to the first occurrence,
// NaN runs shorter and longer than a probe looks back, infinite x at the
// ends, windows, queries on, between and beyond the samples.
TEST(HoverSnap, RisingSeriesSnapAsTheScan) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int series = 0; series < 40; ++series) {
        const std::size_t n = 1 + static_cast<std::size_t>(u(rng) * 3000.0f);
        std::vector<float> xs(n), ys(n);
        float x = u(rng) * 100.0f - 50.0f;
        for (std::size_t i = 0; i < n; ++i) {
            x += u(rng) < 0.3f ? 0.0f : std::round(u(rng) * 8.0f) * 0.25f;  // repeats and ties
            xs[i] = u(rng) < 0.02f ? NaNf : x;
            ys[i] = u(rng);
        }
        if (series % 5 == 1)
            for (std::size_t i = n / 2; i < std::min(n, n / 2 + 100); ++i) xs[i] = NaNf;  // past the look-back
        if (series % 7 == 2) xs.back() = std::numeric_limits<float>::infinity();
        if (series % 7 == 3) xs.front() = -std::numeric_limits<float>::infinity();
        Plot fast;
        fast.add_line2d(xs, ys, {}, 1, {}, YAxis::Y);
        fast.add_scatter2d(xs, ys, {}, 2, {}, YAxis::Y);
        Plot scan = fast.clone();
        for (TraceMeta& m : scan.meta) m.x_order.rising = false;
        ASSERT_TRUE(fast.meta[0].x_order.rising);
        for (int q = 0; q < 60; ++q) {
            const bool windowed = q % 3 == 0;
            const double lo = u(rng) * 200.0 - 100.0, hi = lo + u(rng) * 60.0;
            const std::optional<Window> w = windowed ? std::optional(Window{lo, hi}) : std::nullopt;
            fast.x_window = scan.x_window = w;
            double at = u(rng) * 300.0 - 150.0;
            if (q % 4 == 1) at = xs[static_cast<std::size_t>(u(rng) * static_cast<float>(n - 1))];
            SCOPED_TRACE("series " + std::to_string(series) + ", query " + std::to_string(q));
            const auto want = hover2d_snap(scan, at);
            ASSERT_EQ(hover2d_snap(fast, at), want) << "at " << at;
            if (!want) continue;
            // The readout finds the row of the snapped x by the same order.
            fast.hover2d = scan.hover2d = 0.0f;
            const Layout2d layout = layout_2d(scan, 400, 240);
            fast.hover2d = scan.hover2d = static_cast<float>(layout.map.x_px(*want));
            const auto got_rows = crosshair_readout(fast, layout), want_rows = crosshair_readout(scan, layout);
            ASSERT_EQ(got_rows.has_value(), want_rows.has_value());
            if (!want_rows) continue;
            ASSERT_EQ(got_rows->rows.size(), want_rows->rows.size());
            for (std::size_t r = 0; r < want_rows->rows.size(); ++r)
                EXPECT_EQ(got_rows->rows[r].value_text, want_rows->rows[r].value_text);
        }
    }
}

}  // namespace
}  // namespace vexlor_core
