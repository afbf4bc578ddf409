// 2D graph geometry (shape keywords, boxes, outline clipping, edge paths,
// corner rounding, bodies, edge order) and the 2D graph drawing.
#include "vexlor_core/graph2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb DEFAULT_EDGE{80, 110, 135};

// A layout whose primary mapping is the identity: layout units are pixels.
Layout2d pixel_layout(std::uint32_t s, std::int32_t w = 400, std::int32_t h = 200) {
    Layout2d l;
    l.scale = s;
    l.x0 = 0, l.y0 = 0, l.x1 = w - 1, l.y1 = h - 1;
    l.map.sx = 1.0, l.map.ox = 0.0, l.map.sy = 1.0, l.map.oy = 0.0;
    l.map.x_floor = l.map.y_floor = -INFINITY;
    return l;
}

Graph2d graph(std::vector<P2> pos, std::vector<EdgeIdx> edges, std::vector<std::string> labels = {}) {
    Graph2d g;
    g.positions = std::move(pos);
    g.edges = std::move(edges);
    g.labels = std::move(labels);
    return g;
}

std::vector<Trace> one(Graph2d g) {
    std::vector<Trace> t;
    t.emplace_back(std::move(g));
    return t;
}

// ---- geometry -------------------------------------------------------------------------

TEST(Graph2dGeom, ShapeKeywords) {
    struct Case {
        const char* word;
        std::optional<NodeShape> want;
    };
    const Case cases[] = {
        {"rounded", NodeShape::Rounded}, {"box", NodeShape::Box},        {"rect", NodeShape::Box},
        {"rectangle", NodeShape::Box},   {"square", NodeShape::Box},     {"ellipse", NodeShape::Ellipse},
        {"oval", NodeShape::Ellipse},    {"circle", NodeShape::Ellipse}, {"diamond", NodeShape::Diamond},
        {"Box", std::nullopt},           {"ROUNDED", std::nullopt},      {"", std::nullopt},
        {"box ", std::nullopt},          {"triangle", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(parse_node_shape(c.word), c.want);
    }
}

TEST(Graph2dGeom, SizeUnitsAndBoxes) {
    EXPECT_EQ(node_size_units(""), std::make_pair(8.0f / 6.0f, 13.0f / 6.0f));
    EXPECT_EQ(node_size_units("abc"), std::make_pair(26.0f / 6.0f, 13.0f / 6.0f));
    EXPECT_EQ(node_size_units("\xC3\xA9t\xC3\xA9").first, 26.0f / 6.0f);  // three characters, five bytes

    Layout2d l = pixel_layout(2);
    l.map.sx = 10.0, l.map.ox = 100.0, l.map.sy = -10.0, l.map.oy = 200.0;
    const auto boxes = graph2d_boxes(one(graph({{1, 2}, {0, 0}}, {}, {"ab"})), 0, l);
    ASSERT_EQ(boxes.size(), 2u);
    // "ab" at s = 2: 16 + 2 x 12 = 40 wide, 26 high; the unlabelled node is 16 wide.
    EXPECT_DOUBLE_EQ(boxes[0].cx, 110.0);
    EXPECT_DOUBLE_EQ(boxes[0].cy, 180.0);
    EXPECT_DOUBLE_EQ(boxes[0].hw, 20.0);
    EXPECT_DOUBLE_EQ(boxes[0].hh, 13.0);
    EXPECT_DOUBLE_EQ(boxes[1].hw, 8.0);
}

TEST(Graph2dGeom, Boundary) {
    const NodeBox b{10.0, 20.0, 8.0, 4.0};
    struct Case {
        const char* name;
        NodeShape shape;
        double dx, dy, x, y;
    };
    const Case cases[] = {
        {"zero direction: middle of the lower edge", NodeShape::Box, 0.0, 0.0, 10.0, 24.0},
        {"tiny direction counts as zero", NodeShape::Ellipse, 1e-10, -1e-10, 10.0, 24.0},
        {"box right", NodeShape::Box, 3.0, 0.0, 18.0, 20.0},
        {"box diagonal meets the lower edge", NodeShape::Box, 1.0, 1.0, 14.0, 24.0},
        {"rounded is clipped as a rectangle", NodeShape::Rounded, -1.0, -1.0, 6.0, 16.0},
        {"ellipse up", NodeShape::Ellipse, 0.0, -5.0, 10.0, 16.0},
        {"diamond horizontal ray meets its vertex", NodeShape::Diamond, -2.0, 0.0, 2.0, 20.0},
        {"diamond diagonal", NodeShape::Diamond, 1.0, 1.0, 10.0 + 8.0 / 3.0, 20.0 + 8.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PointPx p = b.boundary(c.shape, c.dx, c.dy);
        EXPECT_NEAR(p[0], c.x, 1e-12);
        EXPECT_NEAR(p[1], c.y, 1e-12);
    }
    const PointPx e = b.boundary(NodeShape::Ellipse, 1.0, 1.0);
    EXPECT_NEAR((e[0] - 10.0) * (e[0] - 10.0) / 64.0 + (e[1] - 20.0) * (e[1] - 20.0) / 16.0, 1.0, 1e-12);
}

TEST(Graph2dGeom, SmoothPolyline) {
    // Right angle between two long segments: radius 14, nine points in the corner.
    const std::vector<PointPx> corner{{0, 0}, {100, 0}, {100, 100}};
    const auto out = smooth_polyline(corner);
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[1], (PointPx{86, 0}));
    EXPECT_EQ(out[9], (PointPx{100, 14}));
    // t = 1/2: (1/4) l + (1/2) e + (1/4) h.
    EXPECT_DOUBLE_EQ(out[5][0], 0.25 * 86 + 0.5 * 100 + 0.25 * 100);
    EXPECT_DOUBLE_EQ(out[5][1], 0.25 * 0 + 0.5 * 0 + 0.25 * 14);
    EXPECT_EQ(out.back(), (PointPx{100, 100}));

    // Short segments: radius 0.4 x 2 = 0.8 < 1 leaves the corner sharp.
    const std::vector<PointPx> sharp{{0, 0}, {2, 0}, {2, 2}};
    EXPECT_EQ(smooth_polyline(sharp), sharp);
    // A repeated vertex (zero-length segment) is kept as it is.
    const std::vector<PointPx> dup{{0, 0}, {50, 0}, {50, 0}, {50, 50}};
    EXPECT_EQ(smooth_polyline(dup).size(), 4u);
    EXPECT_TRUE(smooth_polyline({}).empty());
    const std::vector<PointPx> two{{1, 2}, {3, 4}};
    EXPECT_EQ(smooth_polyline(two), two);
}

TEST(Graph2dGeom, EdgePathRejects) {
    const Layout2d l = pixel_layout(1);
    Graph2d g = graph({{10, 10}, {100, 10}, {NAN, 5}}, {{0, 0}, {0, 7}, {0, 2}, {1, 0}});
    const auto traces = one(g);
    const auto boxes = graph2d_boxes(traces, 0, l);
    struct Case {
        const char* name;
        std::size_t handle, edge;
        bool has;
    };
    const Case cases[] = {
        {"self edge", 0, 0, false},     {"end past the nodes", 0, 1, false},
        {"end at NaN", 0, 2, false},    {"edge index past the list", 0, 4, false},
        {"no such trace", 1, 3, false}, {"valid", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graph2d_edge_path(traces, c.handle, boxes, 0.0, l, c.edge).has_value(), c.has);
    }
    std::vector<Trace> not_graph;
    not_graph.emplace_back(Line2d{});
    EXPECT_FALSE(graph2d_edge_path(not_graph, 0, boxes, 0.0, l, 0).has_value());
    // Fewer boxes than nodes: the end past the boxes has no path.
    EXPECT_FALSE(graph2d_edge_path(traces, 0, std::span(boxes).first(1), 0.0, l, 3).has_value());
}

TEST(Graph2dGeom, EdgePaths) {
    const Layout2d l = pixel_layout(1);  // boxes 8 x 13 without labels: hw 4, hh 6.5
    struct Case {
        const char* name;
        std::vector<P2> route;
        std::vector<std::uint32_t> starts;
        double pull_back;
        std::vector<PointPx> want;  // empty: only the size is checked
        std::size_t size;
    };
    const Case cases[] = {
        {"straight, outline to outline", {}, {}, 0.0, {{14, 10}, {96, 10}}, 2},
        {"pulled back from the target", {}, {}, 3.6, {{14, 10}, {92.4, 10}}, 2},
        {"pull-back longer than the segment", {}, {}, 500.0, {{14, 10}, {96, 10}}, 2},
        {"empty run", {{50, 80}}, {1}, 0.0, {{14, 10}, {96, 10}}, 2},
        {"run ending before it starts", {{50, 80}, {60, 80}}, {1, 0}, 0.0, {}, 0},
        {"route corners rounded", {{10, 60}, {100, 60}}, {0}, 0.0, {}, 2 + 2 * 9},
        {"non-finite route point dropped", {{10, 60}, {NAN, 3}, {100, 60}}, {0}, 0.0, {}, 2 + 2 * 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph2d g = graph({{10, 10}, {100, 10}}, {{0, 1}, {1, 0}});
        g.route_points = c.route;
        g.route_starts = c.starts;
        const auto traces = one(g);
        const auto boxes = graph2d_boxes(traces, 0, l);
        const auto path = graph2d_edge_path(traces, 0, boxes, c.pull_back, l, 0);
        ASSERT_TRUE(path.has_value());
        if (!c.want.empty()) {
            ASSERT_EQ(path->size(), c.want.size());
            for (std::size_t i = 0; i < c.want.size(); ++i) {
                EXPECT_NEAR((*path)[i][0], c.want[i][0], 1e-9);
                EXPECT_NEAR((*path)[i][1], c.want[i][1], 1e-9);
            }
        } else if (c.size) {
            EXPECT_EQ(path->size(), c.size);
            // Leaves the source downwards through its lower edge, enters the target from below.
            EXPECT_NEAR(path->front()[1], 16.5, 1e-9);
            EXPECT_NEAR(path->back()[0], 100.0, 1e-9);
            EXPECT_NEAR(path->back()[1], 16.5, 1e-9);
        }
    }
    // The second edge's run is the rest of the route points.
    Graph2d g = graph({{10, 10}, {100, 10}}, {{0, 1}, {1, 0}});
    g.route_points = {{50, 80}, {50, 90}};
    g.route_starts = {0, 1};
    const auto traces = one(g);
    const auto boxes = graph2d_boxes(traces, 0, l);
    const auto p1 = graph2d_edge_path(traces, 0, boxes, 0.0, l, 1);
    ASSERT_TRUE(p1.has_value());
    EXPECT_EQ(p1->size(), 2u + 9u);  // one interior vertex at (50, 90)
}

TEST(Graph2dGeom, EdgeColoursAndOrder) {
    Graph2d g = graph({{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}, {0, 2}, {2, 1}});
    g.node_colors = {{200, 200, 200}};  // nodes 1 and 2 have no colour
    EXPECT_EQ(graph2d_edge_color(g, 1), DEFAULT_EDGE);
    EXPECT_EQ(graph2d_edge_color(g, 0),
              (Rgb{((200 + 120) >> 2) + 20, ((200 + 180) >> 2) + 20, ((200 + 230) >> 2) + 20}));
    // Edges 1 and 3 tie (both default): index order; edge 0 and 2 are brighter.
    EXPECT_EQ(graph2d_edge_order(g), (std::vector<std::uint32_t>{1, 3, 0, 2}));
    // An explicit colour is used unchanged, also when darker than the blend.
    g.edge_colors = std::vector<Rgb>{{1, 1, 1}, {250, 250, 250}};
    EXPECT_EQ(graph2d_edge_color(g, 0), (Rgb{1, 1, 1}));
    EXPECT_EQ(graph2d_edge_color(g, 3), DEFAULT_EDGE);  // list too short: the blend
    EXPECT_EQ(graph2d_edge_order(g), (std::vector<std::uint32_t>{0, 3, 2, 1}));
}

TEST(Graph2dGeom, NodeBodies) {
    const Rgb fill{10, 20, 30}, border{200, 100, 50};
    struct Case {
        const char* name;
        NodeShape shape;
        bool corner_drawn;  // pixel (20, 40), the box's top-left corner
        std::int32_t left;  // leftmost drawn pixel of the middle row
    };
    const Case cases[] = {
        {"box", NodeShape::Box, true, 20},
        {"rounded", NodeShape::Rounded, false, 20},
        {"ellipse", NodeShape::Ellipse, false, 20},
        {"diamond", NodeShape::Diamond, false, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(100, 100);
        draw_node_body(fb, NodeBox{40.0, 50.0, 20.0, 10.0}, c.shape, fill, border);
        EXPECT_EQ(fb.is_drawn(20, 40), c.corner_drawn);
        EXPECT_EQ(fb.pixel(40, 50), fill);
        EXPECT_EQ(fb.pixel(static_cast<std::size_t>(c.left), 50), border);
        EXPECT_FALSE(fb.is_drawn(static_cast<std::size_t>(c.left - 1), 50));
        EXPECT_EQ(fb.depth_at(40, 50), 0.0f);
    }
    // Rounded and box span round(cx - hw) .. round(cx + hw) - 1.
    Framebuffer fb(100, 100);
    draw_node_body(fb, NodeBox{40.0, 50.0, 20.0, 10.0}, NodeShape::Box, fill, border);
    EXPECT_TRUE(fb.is_drawn(59, 50));
    EXPECT_FALSE(fb.is_drawn(60, 50));
    EXPECT_TRUE(fb.is_drawn(40, 59));
    EXPECT_FALSE(fb.is_drawn(40, 60));
    // Absurd boxes neither crash nor hang.
    draw_node_body(fb, NodeBox{NAN, 1e300, INFINITY, 5.0}, NodeShape::Rounded, fill, border);
    draw_node_body(fb, NodeBox{NAN, NAN, NAN, NAN}, NodeShape::Diamond, fill, border);
    draw_node_body(fb, NodeBox{50, 50, 1e12, 1e12}, NodeShape::Ellipse, fill, border);
}

TEST(Graph2dGeom, FlatOffsets) {
    std::vector<Trace> t;
    t.emplace_back(Scatter3d{{{0, 0, 0}, {1, 1, 1}}, {}, 1.0f, {}});
    t.emplace_back(Line2d{});
    t.emplace_back(graph({{0, 0}, {1, 1}, {2, 2}}, {{0, 1}, {1, 2}}));
    t.emplace_back(graph({{0, 0}}, {}));
    EXPECT_EQ(flat_node_offset(t, 0), 0u);
    EXPECT_EQ(flat_node_offset(t, 2), 2u);
    EXPECT_EQ(flat_node_offset(t, 3), 5u);
    EXPECT_EQ(flat_edge_offset(t, 3), 2u);
}

// ---- drawing --------------------------------------------------------------------------

// A plot holding the given graphs, drawn with draw_graph2d into a w x h frame
// through the identity mapping at text scale s.
struct Drawn {
    Framebuffer fb;
    explicit Drawn(const Plot& p, std::uint32_t s, std::size_t w = 400, std::size_t h = 200) : fb(w, h) {
        const Layout2d l = pixel_layout(s, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
        for (std::size_t i = 0; i < p.traces.size(); ++i)
            if (p.is_shown(i)) detail::draw_graph2d(p, fb, i, l);
    }
    // Drawn pixels of column x.
    int column_count(std::int32_t x) const {
        int n = 0;
        for (std::size_t y = 0; y < fb.height(); ++y) n += fb.is_drawn(static_cast<std::size_t>(x), y);
        return n;
    }
};

std::size_t add(Plot& p, std::vector<P2> pos, std::vector<EdgeIdx> edges, bool directed,
                std::vector<std::string> labels = {}, std::vector<Rgb> colors = {},
                std::optional<std::vector<Rgb>> edge_colors = std::nullopt) {
    if (labels.empty()) labels.assign(pos.size(), "");
    return p.add_graph2d(std::move(pos), std::move(labels), std::move(colors), std::move(edges), directed, std::nullopt,
                         std::move(edge_colors), std::nullopt, std::nullopt);
}

TEST(Graph2dDraw, EdgesStrokesAndArrowheads) {
    struct Case {
        const char* name;
        std::uint32_t s;
        bool directed;
        int thickness;   // drawn pixels in a column through the middle of the edge
        bool arrow_tip;  // the pixel just outside the target's outline is edge-coloured
    };
    const Case cases[] = {
        {"s = 1 undirected: 1 px", 1, false, 1, false},
        {"s = 2 undirected: round stroke of radius 1", 2, false, 2, false},
        {"s = 1 directed: arrowhead at the outline", 1, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        add(p, {{40, 100}, {300, 100}}, {{0, 1}}, c.directed);
        Drawn d(p, c.s);
        EXPECT_EQ(d.fb.pixel(170, 100), DEFAULT_EDGE);
        EXPECT_EQ(d.column_count(170), c.thickness);
        // Target box: hw 4s; its left outline at 300 - 4s. A column left of
        // it inside the arrowhead's base half width.
        const std::int32_t col = 300 - 4 * static_cast<std::int32_t>(c.s) - 2;
        EXPECT_EQ(d.column_count(col) > c.thickness, c.arrow_tip);
    }
}

TEST(Graph2dDraw, BrighterEdgeOnTopAndTiesByIndex) {
    // Two crossing edges: a horizontal one and a vertical one.
    const auto draw = [](std::vector<Rgb> edge_colors) {
        Plot p;
        add(p, {{20, 100}, {380, 100}, {200, 10}, {200, 190}}, {{0, 1}, {2, 3}}, false, {}, {}, edge_colors);
        Drawn d(p, 1);
        return d.fb.pixel(200, 100);
    };
    EXPECT_EQ(draw({{200, 0, 0}, {0, 0, 100}}), (Rgb{200, 0, 0}));
    EXPECT_EQ(draw({{0, 0, 100}, {200, 0, 0}}), (Rgb{200, 0, 0}));
    EXPECT_EQ(draw({{0, 90, 0}, {90, 0, 0}}), (Rgb{90, 0, 0}));  // equal sums: the later index on top
}

TEST(Graph2dDraw, HighlightedEdges) {
    struct Case {
        const char* name;
        std::optional<Element> selected, hovered;
        int thickness;  // s = 2: radius 3.2 selected, 2 hovered
    };
    const Case cases[] = {
        {"selected", Element::edge(0), std::nullopt, 6},
        {"hovered", std::nullopt, Element::edge(0), 4},
        {"selected and hovered: the selected radius", Element::edge(0), Element::edge(0), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        // The edge passes through the middle node's box.
        add(p, {{40, 100}, {200, 100}, {360, 100}, {200, 60}}, {{0, 2}, {1, 3}}, true);
        p.selected = c.selected;
        p.hovered = c.hovered;
        Drawn d(p, 2);
        EXPECT_EQ(d.fb.pixel(120, 100), WHITE);
        EXPECT_EQ(d.fb.depth_at(120, 100), -1e9f);
        EXPECT_EQ(d.column_count(120), c.thickness);
        // Over the middle node's body, which is drawn later at depth 0.
        EXPECT_EQ(d.fb.pixel(205, 100), WHITE);
        // The path still stops an arrow length (7.2) short of the outline at
        // 352, but no arrowhead fills the gap.
        EXPECT_EQ(d.column_count(342), c.thickness);
        EXPECT_EQ(d.column_count(350), 0);
    }
}

// A highlighted edge from a node 1e30 pixels away: far more steps than f64
// can count one by one, so the part that can reach the frame is stroked on
// its own, in its place.
TEST(Graph2dDraw, HighlightedEdgeFromFarOff) {
    struct Case {
        const char* name;
        P2 far;
        std::pair<std::size_t, std::size_t> on_edge;  // a pixel on its way to node 1 at (300.3, 100.3)
    };
    const Case cases[] = {
        {"straight down", {300.3f, -1e30f}, {300, 40}},
        {"diagonal", {-1e30f, -1e30f}, {250, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        add(p, {c.far, {300.3f, 100.3f}}, {{0, 1}}, false);
        p.selected = Element::edge(0);
        Drawn d(p, 2);
        EXPECT_EQ(d.fb.pixel(c.on_edge.first, c.on_edge.second), WHITE);
        EXPECT_EQ(d.fb.depth_at(c.on_edge.first, c.on_edge.second), -1e9f);
    }
}

TEST(Graph2dDraw, NodeRingsAndNumbering) {
    struct Case {
        const char* name;
        std::optional<Element> selected, hovered;
        bool ring_near, ring_far;  // white at 1 px and at 3 px outside the box (s = 2)
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, false, false},
        {"hovered: 2.4 px ring", std::nullopt, Element::node(6), true, false},
        {"selected: 4.4 px ring", Element::node(6), std::nullopt, true, true},
        {"both: the selected ring", Element::node(6), Element::node(6), true, true},
        {"an edge index is no node", Element::edge(6), std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        // Five nodes in a hidden first graph keep their numbers.
        add(p, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}, false);
        ASSERT_TRUE(p.set_visible(0, false).has_value());
        add(p, {{100, 100}, {250, 100}}, {}, false);
        p.selected = c.selected;
        p.hovered = c.hovered;
        Drawn d(p, 2);
        // Node 1 of the second graph (flat 6) at (250, 100): box 16 x 26 at s = 2.
        EXPECT_EQ(d.fb.pixel(250, 100 - 13 - 1) == WHITE, c.ring_near);
        EXPECT_EQ(d.fb.pixel(250, 100 - 13 - 3) == WHITE, c.ring_far);
        EXPECT_NE(d.fb.pixel(100, 100 - 13 - 1), WHITE);  // node 5 is not lit
    }
}

TEST(Graph2dDraw, LabelsAndMissingNodes) {
    Plot p;
    add(p, {{100, 100}, {300, 100}, {NAN, 50}}, {{0, 2}, {2, 1}, {0, 1}}, true, {"abcd", "", "zz"});
    p.selected = Element::edge(0);  // an edge without a path stays undrawn
    Drawn d(p, 1);
    // The label is centred: 24 px wide from x = 88, top at y = 100 - 3.5 -> 97 (rounded from 96.5).
    int ink_left = 0, ink_right = 0, ink_other = 0;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 400; ++x) {
            if (d.fb.pixel(x, y) != p.ink_bright) continue;
            if (x >= 88 && x < 100 && y >= 97 && y < 104)
                ++ink_left;
            else if (x >= 100 && x < 112 && y >= 97 && y < 104)
                ++ink_right;
            else
                ++ink_other;
        }
    EXPECT_GT(ink_left, 0);
    EXPECT_GT(ink_right, 0);
    EXPECT_EQ(ink_other, 0);  // the empty label draws nothing, the NaN node nothing at all
    // Only the edge between the two finite nodes is drawn: no white anywhere.
    for (std::size_t x = 0; x < 400; ++x) ASSERT_NE(d.fb.pixel(x, 50), WHITE);
    EXPECT_EQ(d.fb.pixel(200, 100), DEFAULT_EDGE);
}

TEST(Graph2dDraw, ThroughTheTwoDPass) {
    // A laid-out graph in a real frame: something is drawn and absurd labels do not crash.
    Plot p;
    add(p, {{0, 0}, {1, 1}, {2, 0}}, {{0, 1}, {1, 2}}, true, {"a", std::string(100000, 'x'), "c"});
    p.hovered = Element::node(1);
    const Framebuffer fb = vexlor_testing::render(p, 640, 360);
    std::size_t drawn = 0;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x) drawn += fb.is_drawn(x, y);
    EXPECT_GT(drawn, 100u);
}

}  // namespace
}  // namespace vexlor_core
