#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

#include "raster/same_frame.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

// Looking straight along +y (yaw 0, pitch 0) at the pinned unit cube, no box:
// data x is screen x, data z is screen up, data y is depth.
Plot front_view() {
    Plot p;
    p.camera.yaw = 0.0;
    p.camera.pitch = 0.0;
    p.bounds = Bounds3d{P3{-1, -1, -1}, P3{1, 1, 1}};
    p.show_box = false;
    return p;
}

Graph3d& graph(Plot& p, std::size_t h) { return std::get<Graph3d>(p.traces[h].kind); }

std::tuple<int, int, int> rgb(Rgb c) { return {c.r, c.g, c.b}; }

struct Diff {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    std::set<std::tuple<int, int, int>> colours;  // colours in `a` where they differ
    bool empty() const { return x1 < 0; }
};

// Pixels where two equally sized frames differ, restricted to columns [cx0, cx1).
Diff diff(const Framebuffer& a, const Framebuffer& b, int cx0 = 0, int cx1 = 1 << 30) {
    Diff d;
    for (std::size_t y = 0; y < a.height(); ++y) {
        for (std::size_t x = 0; x < a.width(); ++x) {
            const int xi = static_cast<int>(x), yi = static_cast<int>(y);
            if (xi < cx0 || xi >= cx1) continue;
            if (a.pixel(x, y) == b.pixel(x, y) && a.is_drawn(x, y) == b.is_drawn(x, y)) continue;
            d.x0 = std::min(d.x0, xi), d.y0 = std::min(d.y0, yi);
            d.x1 = std::max(d.x1, xi), d.y1 = std::max(d.y1, yi);
            d.colours.insert(rgb(a.pixel(x, y)));
        }
    }
    return d;
}

TEST(Graph3d, EdgeColours) {
    struct Case {
        const char* name;
        std::vector<Rgb> node_colors;
        std::optional<std::vector<Rgb>> edge_colors;
        Rgb want;
    };
    const Case cases[] = {
        // ((120 + 120) >> 2) + 20 and so on, at full brightness
        {"two nodes in the default node colour", {{120, 180, 230}, {120, 180, 230}}, std::nullopt, {80, 110, 135}},
        // a node without a colour is drawn (120, 180, 230) but counts 150 here
        {"two nodes without colours", {}, std::nullopt, {95, 95, 95}},
        // the second node has no colour and counts as 150
        {"a node without a colour counts as 150", {{100, 0, 0}}, std::nullopt, {82, 57, 57}},
        {"both coloured", {{255, 255, 0}, {255, 0, 0}}, std::nullopt, {147, 83, 20}},
        {"explicit edge colour", {}, std::vector<Rgb>{{1, 2, 3}}, {1, 2, 3}},
        {"edge colour list too short: blend", {}, std::vector<Rgb>{}, {95, 95, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        // A horizontal edge on the middle row, from a near node to a far one.
        p.add_graph3d({{-0.8f, -1, 0}, {0.8f, 1, 0}}, c.node_colors, {{0, 1}}, 1.0f, std::nullopt, c.edge_colors,
                      std::nullopt, std::nullopt);
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        EXPECT_EQ(rgb(fb.pixel(200, 150)), rgb(c.want));
        EXPECT_EQ(rgb(fb.pixel(180, 150)), rgb(c.want));  // not faded with depth
    }
}

TEST(Graph3d, EdgeHighlightsAndFlatEdgeNumbers) {
    struct Case {
        const char* name;
        std::optional<Element> selected, hovered;
        std::size_t thickness;  // white pixels in column 200 (the edge is on row 150)
    };
    // A hidden graph with 2 edges, then one whose first edge names a missing
    // node: edge numbers 2 (skipped) and 3 (drawn).
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, 0},
        {"hovered: discs of radius max(ms, 0.5)", std::nullopt, Element::edge(3), 2},
        {"selected: discs of radius 1.6 ms", Element::edge(3), std::nullopt, 4},
        {"the skipped edge still has its number", std::nullopt, Element::edge(2), 0},
        {"a node number is no edge", Element::node(3), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        const std::size_t hidden = p.add_graph3d({{0, 0, 0.5f}, {0.5f, 0, 0.5f}}, {}, {{0, 1}, {1, 0}}, 1.0f,
                                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(p.set_visible(hidden, false).has_value());
        p.add_graph3d({{-0.5f, 0, 0}, {0.5f, 0, 0}}, {}, {{0, 2}, {0, 1}}, 1.0f, std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt);
        p.selected = c.selected;
        p.hovered = c.hovered;
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        std::size_t white = 0;
        for (std::size_t y = 0; y < 300; ++y) white += fb.pixel(200, y) == HIGHLIGHT_COLOR;
        EXPECT_EQ(white, c.thickness);
        if (c.thickness > 0) {
            EXPECT_EQ(fb.depth_at(200, 150), FRONT_DEPTH);
        } else {
            EXPECT_EQ(rgb(fb.pixel(200, 150)), rgb(Rgb{95, 95, 95}));
        }
    }
}

TEST(Graph3d, NodeMarksBordersAndHighlights) {
    // One node at the origin, projected to the pixel corner (200, 150) of a
    // 400 x 300 frame (ms 1); pixel 200 + k on row 150 has its centre at
    // distance ~k + 0.5. Size 5: radius 5; border radius 6.
    constexpr Rgb NODE{40, 90, 200};
    constexpr Rgb BORDER{250, 200, 10};
    const std::optional<Rgb> none;
    struct Case {
        const char* name;
        Shape shape;
        bool border;
        std::optional<Element> selected, hovered;
        std::array<std::optional<Rgb>, 7> row;  // k = 0..6
    };
    const Case cases[] = {
        {"disc", Shape::Disc, false, std::nullopt, std::nullopt, {NODE, NODE, NODE, NODE, NODE, none, none}},
        // ring 3.5..5 and a centre dot to 1.9; the filled border disc shows through the gap
        {"ring with a border",
         Shape::Ring,
         true,
         std::nullopt,
         std::nullopt,
         {NODE, NODE, BORDER, NODE, NODE, BORDER, none}},
        // a hovered open diamond is a filled white diamond of radius 6.2 (|dx| + |dy| <= 8.06)
        {"hovered open diamond",
         Shape::DiamondOpen,
         false,
         std::nullopt,
         Element::node(0),
         {HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR,
          HIGHLIGHT_COLOR}},
        // selected ring: filled disc in its own colour to 5.6, white to 7.2
        {"selected ring",
         Shape::Ring,
         true,
         Element::node(0),
         std::nullopt,
         {NODE, NODE, NODE, NODE, NODE, NODE, HIGHLIGHT_COLOR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        const std::size_t h = p.add_graph3d({{0, 0, 0}}, {NODE}, {}, 5.0f, std::nullopt, std::nullopt,
                                            std::vector<Shape>{c.shape}, std::nullopt);
        if (c.border) graph(p, h).borders = std::vector<Rgb>{BORDER};
        p.selected = c.selected;
        p.hovered = c.hovered;
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        for (std::size_t k = 0; k < c.row.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(fb.is_drawn(200 + k, 150), c.row[k].has_value());
            if (c.row[k]) {
                EXPECT_EQ(rgb(fb.pixel(200 + k, 150)), rgb(*c.row[k]));
            }
        }
    }
}

// Node marks drawn one by one at their full size, after the edges: the
// border behind the node, the highlights at the front, shapes as given (the
// solid form for borders and highlights). For graphs without labels.
void stamp_nodes(Framebuffer& fb, const Scene3d& sc, const Graph3d& g) {
    for (const auto& [a, b] : g.edges)
        line_segment(fb, sc.proj.project(g.positions[a]), sc.proj.project(g.positions[b]), (*g.edge_colors)[0]);
    const auto solid = [](Shape s) {
        return s == Shape::Ring || s == Shape::Dot ? Shape::Disc : s == Shape::DiamondOpen ? Shape::Diamond : s;
    };
    for (std::size_t l = 0; l < g.positions.size(); ++l) {
        const P3 q = sc.proj.project(g.positions[l]);
        const float r = (*g.node_sizes)[l] * sc.ms;
        const Shape shape = (*g.node_shapes)[l];
        if (g.borders)
            fb.mark(q[0], q[1], q[2] + 1e-4f, r + std::max(0.2f * r, 1.0f), solid(shape),
                    sc.fade((*g.borders)[l], q[2]));
        if (sc.is_selected_node(l)) {
            fb.mark(q[0], q[1], FRONT_DEPTH, r + 2.2f * sc.ms, solid(shape), HIGHLIGHT_COLOR);
            fb.mark(q[0], q[1], FRONT_DEPTH, r + 0.6f * sc.ms, solid(shape), g.node_colors[l]);
        } else if (sc.is_hovered_node(l)) {
            fb.mark(q[0], q[1], FRONT_DEPTH, r + 1.2f * sc.ms, solid(shape), HIGHLIGHT_COLOR);
        } else {
            fb.mark(q[0], q[1], q[2], r, shape, sc.fade(g.node_colors[l], q[2]));
        }
    }
}

// Disc nodes that cover the frame are gathered into one fill; among nodes
// of other shapes and sizes, with borders and highlights, the frame is what
// stamping each node gives, in one go and in bands.
TEST(Graph3d, NodesCoveringTheFrameDrawWhatStampingEachDraws) {
    struct Case {
        const char* name;
        bool borders;
        std::optional<Element> selected, hovered;
    };
    const Case cases[] = {
        {"plain", false, std::nullopt, std::nullopt},
        {"borders", true, std::nullopt, std::nullopt},
        {"highlights", true, Element::node(4), Element::node(9)},
    };
    constexpr std::size_t N = 60, W = 90, H = 70;
    const Shape shapes[] = {Shape::Disc, Shape::Disc, Shape::Ring, Shape::Square, Shape::Disc, Shape::Dot};
    const float sizes[] = {1e4f, 3.0f, 1e4f, 55.0f, 60.0f, 1e4f, 1e4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        p.camera.yaw = 0.4;
        p.camera.pitch = 0.3;
        std::vector<P3> pos;
        std::vector<Rgb> colors;
        std::vector<float> node_sizes;
        std::vector<Shape> node_shapes;
        std::vector<Rgb> borders;
        for (std::size_t l = 0; l < N; ++l) {
            const float t = static_cast<float>(l);
            pos.push_back({std::sin(t * 1.3f), std::cos(t * 0.7f), std::sin(t * 2.1f)});
            colors.push_back(Rgb{static_cast<std::uint8_t>(40 + 3 * l), 90, static_cast<std::uint8_t>(250 - 2 * l)});
            node_sizes.push_back(sizes[l % std::size(sizes)]);
            node_shapes.push_back(shapes[l % std::size(shapes)]);
            borders.push_back(Rgb{250, static_cast<std::uint8_t>(4 * l), 10});
        }
        const std::size_t h = p.add_graph3d(pos, colors, {{0, 1}, {5, 17}, {30, 2}}, 1.0f, node_sizes,
                                            std::vector<Rgb>(3, Rgb{9, 9, 9}), node_shapes, std::nullopt);
        if (c.borders) graph(p, h).borders = borders;
        p.selected = c.selected;
        p.hovered = c.hovered;
        if (c.selected) {
            // The selected node's white disc just covers the frame and its
            // own-colour disc, at the same depth, just does not: the fill of
            // the one must come before the other.
            const Scene3d sc = make_scene3d(p, W, H, 1.0);
            const P3 q = sc.proj.project(pos[c.selected->index]);
            const double fx = std::max(std::fabs(0.5 - q[0]), std::fabs(W - 0.5 - q[0]));
            const double fy = std::max(std::fabs(0.5 - q[1]), std::fabs(H - 0.5 - q[1]));
            (*graph(p, h).node_sizes)[c.selected->index] = static_cast<float>((std::hypot(fx, fy) + 0.6) / sc.ms);
        }
        Framebuffer want(W, H);
        stamp_nodes(want, make_scene3d(p, W, H, 1.0), graph(p, h));
        for (const unsigned bands : {1u, 3u}) {
            SCOPED_TRACE(bands);
            Framebuffer got(W, H);
            Scene3d sc = make_scene3d(p, W, H, 1.0);
            draw_graph3d(got, sc, graph(p, h), bands);
            expect_same_frame(got, want);
        }
    }
}

TEST(Graph3d, NodeSizesShapesAndColoursFallBackBeyondTheirLists) {
    Plot p = front_view();
    // Three nodes, only the first with a size, a shape and a colour.
    p.add_graph3d({{-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}}, {{200, 0, 0}}, {}, 2.0f, std::vector<float>{6.0f},
                  std::nullopt, std::vector<Shape>{Shape::Square}, std::nullopt);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    Framebuffer want(400, 300);
    want.mark(137.0f, 150.0f, 0.0f, 6.0f, Shape::Square, Rgb{200, 0, 0});
    want.mark(200.0f, 150.0f, 0.0f, 2.0f, Shape::Disc, Rgb{120, 180, 230});
    want.mark(263.0f, 150.0f, 0.0f, 2.0f, Shape::Disc, Rgb{120, 180, 230});
    EXPECT_EQ(fb.rgba(), want.rgba());
}

TEST(Graph3d, LabelsFitTheWidestLabelOrNotAtAll) {
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        bool drawn_on_first, drawn_on_second;
    };
    // Radius 12 at ms 1: a 2-character line fits at scale 1 (20.2 >= 11), a
    // 4-character one does not (23 > 20.2), and then no label of the trace is drawn.
    const Case cases[] = {
        {"two characters fit", {"ab", "c"}, true, true},
        {"four characters do not, so neither label is drawn", {"abcd", "c"}, false, false},
        {"empty labels draw nothing", {"", "c"}, false, true},
        {"a label list shorter than the nodes", {"ab"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        const std::size_t h = p.add_graph3d({{-0.5f, 0, 0}, {0.5f, 0, 0}}, {{40, 40, 60}, {40, 40, 60}}, {}, 12.0f,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        const Framebuffer bare = vexlor_testing::render(p, 400, 300);
        graph(p, h).labels = c.labels;
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        EXPECT_EQ(!diff(fb, bare, 0, 200).empty(), c.drawn_on_first);
        EXPECT_EQ(!diff(fb, bare, 200, 400).empty(), c.drawn_on_second);
    }
}

TEST(Graph3d, LabelPlacementAtMarkScale2_6) {
    // 1300 x 600: ms 2.6, first scale tried 3, unit 252 around (650, 300).
    Plot p = front_view();
    const std::size_t h =
        p.add_graph3d({{-1, 0, 0}, {1, 0, 0}}, {}, {}, 30.0f, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const Framebuffer bare = vexlor_testing::render(p, 1300, 600);
    graph(p, h).labels = std::vector<std::string>{"abcd", "x"};
    const Framebuffer fb = vexlor_testing::render(p, 1300, 600);
    // Node (398, 300), radius 78: "abcd" at scale 3 from (364, 290): four
    // 18-pixel cells (centred as 69 px, the last cell's right bearing excluded).
    const Diff left = diff(fb, bare, 0, 650);
    ASSERT_FALSE(left.empty());
    EXPECT_GE(left.x0, 364);
    EXPECT_LT(left.x1, 364 + 72);
    EXPECT_GT(left.x1 - left.x0, 48);  // wider than any 4-character text at scale 2
    EXPECT_GE(left.y0, 290 - 2);       // glyph tops may reach a little above the cell
    EXPECT_LT(left.y1, 290 + 21 + 4);  // nothing here descends
    // Node (902, 300): "x" from (895, 290), one 18-pixel cell.
    const Diff right = diff(fb, bare, 650, 1300);
    ASSERT_FALSE(right.empty());
    EXPECT_GE(right.x0, 895);
    EXPECT_LT(right.x1, 895 + 18);
    // The default node colour (120, 180, 230) is bright: dark ink.
    EXPECT_EQ(left.colours, (std::set<std::tuple<int, int, int>>{{18, 18, 22}}));
}

TEST(Graph3d, LabelInk) {
    struct Case {
        const char* name;
        Rgb node;
        std::optional<Rgb> label_color;
        Rgb ink;
    };
    const Case cases[] = {
        {"bright node: dark ink", {250, 250, 250}, std::nullopt, {18, 18, 22}},
        {"dark node: light ink", {40, 40, 60}, std::nullopt, {242, 242, 246}},
        {"the trace's label colour as given", {250, 250, 250}, Rgb{1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        const std::size_t h =
            p.add_graph3d({{0, 0, 0}}, {c.node}, {}, 20.0f, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        const Framebuffer bare = vexlor_testing::render(p, 400, 300);
        graph(p, h).labels = std::vector<std::string>{"W"};
        graph(p, h).label_color = c.label_color;
        const Diff d = diff(vexlor_testing::render(p, 400, 300), bare);
        EXPECT_EQ(d.colours, (std::set<std::tuple<int, int, int>>{rgb(c.ink)}));
    }
}

TEST(Graph3d, LabelsHideUnderHighlights) {
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "hovered");
        Plot p = front_view();
        const std::size_t h = p.add_graph3d({{0, 0, 0}}, {{40, 40, 60}}, {}, 20.0f, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt);
        (selected ? p.selected : p.hovered) = Element::node(0);
        const Framebuffer bare = vexlor_testing::render(p, 400, 300);
        graph(p, h).labels = std::vector<std::string>{"W"};
        EXPECT_TRUE(diff(vexlor_testing::render(p, 400, 300), bare).empty());
    }
}

TEST(Graph3d, NonFiniteNodesAreSkippedWithTheirEdgesButKeepTheirNumbers) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    Plot p = front_view();
    p.add_graph3d({{NaN, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}}, {}, {{0, 1}, {1, 2}}, 2.0f, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt);
    p.hovered = Element::node(2);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    EXPECT_EQ(fb.pixel(263, 150), HIGHLIGHT_COLOR);            // node 2 is the one at x = 0.5
    EXPECT_EQ(rgb(fb.pixel(200, 150)), rgb(Rgb{95, 95, 95}));  // edge 1 drawn
    EXPECT_FALSE(fb.is_drawn(0, 150));                         // nothing was drawn at the NaN node's pixel 0
}

}  // namespace
}  // namespace vexlor_core
