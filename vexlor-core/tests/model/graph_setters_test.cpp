// 3D graph labels and borders, 2D graph routes and the pickable node count:
// the order of the handle, kind and length checks, and that a refused call
// changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

// Pure red, used for every node, edge and line colour in these plots.
constexpr Rgb RED{255, 0, 0};
// A label ink and border colour that differs from RED, so a test can tell which colour a setter
// stored.
constexpr Rgb INK{1, 2, 3};

// Trace 0: a 3D graph of 3 nodes; 1: a 2D graph of 2 nodes and 2 edges; 2: a 3D line.
Plot graphs() {
    Plot p;
    // Three nodes, so three labels or three borders match its count and two labels or one border
    // do not.
    p.add_graph3d({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {RED, RED, RED}, {{0, 1}}, 3.5f, {}, {}, {}, {});
    // Two edges, (0, 1) and (1, 0). The route-start lists that pass in these tests have two
    // entries, and a one-entry list is refused.
    p.add_graph2d({{0, 0}, {4, 4}}, {"a", "b"}, {RED, RED}, {{0, 1}, {1, 0}}, true, {}, {}, {}, {});
    p.add_line3d({{0, 0, 0}, {1, 1, 1}}, RED, 2, {});
    return p;
}

// Each case carries more than one fault. The error it expects shows which check runs first: the
// handle, then the kind, then the length.
TEST(GraphSetters, ChecksComeInOrderAndRefusalsChangeNothing) {
    using Labels = std::optional<std::vector<std::string>>;
    const Labels three = std::vector<std::string>{"x", "y", "z"};
    const Labels two = std::vector<std::string>{"x", "y"};
    struct Case {
        const char* name;
        std::function<std::expected<void, TraceError>(Plot&)> call;
        TraceError want;
    };
    const Case cases[] = {
        {"labels: handle first", [&](Plot& p) { return p.set_graph_labels(9, two, INK); }, TraceError::UnknownTrace},
        {"labels: 2D graph", [&](Plot& p) { return p.set_graph_labels(1, two, INK); }, TraceError::WrongKind},
        {"labels: line", [&](Plot& p) { return p.set_graph_labels(2, three, INK); }, TraceError::WrongKind},
        {"labels: count", [&](Plot& p) { return p.set_graph_labels(0, two, INK); }, TraceError::LengthMismatch},
        {"borders: handle", [](Plot& p) { return p.set_graph_borders(3, std::nullopt); }, TraceError::UnknownTrace},
        {"borders: 2D graph", [](Plot& p) { return p.set_graph_borders(1, std::vector<Rgb>{RED}); },
         TraceError::WrongKind},
        {"borders: count", [](Plot& p) { return p.set_graph_borders(0, std::vector<Rgb>{RED}); },
         TraceError::LengthMismatch},
        {"routes: handle", [](Plot& p) { return p.set_graph_routes(3, {}, {}); }, TraceError::UnknownTrace},
        {"routes: 3D graph", [](Plot& p) { return p.set_graph_routes(0, {}, {}); }, TraceError::WrongKind},
        {"routes: count",
         [](Plot& p) {
             // One route start for a graph of two edges.
             return p.set_graph_routes(1, {{1, 1}}, {0});
         },
         TraceError::LengthMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plot for each case, so one refusal cannot hide another's changes.
        Plot p = graphs();
        const auto r = c.call(p);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.want);
        // After a refusal, neither graph holds labels, label ink, borders or routes.
        const auto& g3 = std::get<Graph3d>(p.traces[0].kind);
        const auto& g2 = std::get<Graph2d>(p.traces[1].kind);
        EXPECT_FALSE(g3.labels || g3.borders || g3.label_color);
        EXPECT_TRUE(g2.route_points.empty() && g2.route_starts.empty());
    }
}

TEST(GraphSetters, LabelsAndBordersReplaceAndClear) {
    Plot p = graphs();
    // A null ink leaves label_color unset while the labels are stored.
    ASSERT_TRUE(p.set_graph_labels(0, std::vector<std::string>{"x", "y", "z"}, std::nullopt).has_value());
    ASSERT_TRUE(p.set_graph_borders(0, std::vector<Rgb>{RED, INK, RED}).has_value());
    // A reference into the trace, so the checks below see the later setter calls.
    const auto& g = std::get<Graph3d>(p.traces[0].kind);
    EXPECT_EQ(g.labels, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(g.label_color);
    EXPECT_EQ(g.borders, (std::vector<Rgb>{RED, INK, RED}));

    // Clearing the labels still sets the ink.
    ASSERT_TRUE(p.set_graph_labels(0, std::nullopt, INK).has_value());
    EXPECT_FALSE(g.labels);
    EXPECT_EQ(g.label_color, INK);
    ASSERT_TRUE(p.set_graph_borders(0, std::nullopt).has_value());
    EXPECT_FALSE(g.borders);
}

TEST(GraphSetters, RoutesReplaceAndWidenTheExtentKeepingFlags) {
    Plot p = graphs();
    // Hidden first, to show that setting routes keeps the trace's visibility.
    ASSERT_TRUE(p.set_visible(1, false).has_value());
    // The point (10, -5) lies outside the nodes' span of 0..4, so the extent grows to x.hi 10 and
    // y.lo -5.
    ASSERT_TRUE(p.set_graph_routes(1, {{10, -5}, {2, 2}}, {0, 1}).has_value());
    const auto& g = std::get<Graph2d>(p.traces[1].kind);
    EXPECT_EQ(g.route_starts, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(g.route_points.size(), 2u);
    EXPECT_FALSE(p.meta[1].visible);
    const auto& e = std::get<ExtentXy>(p.meta[1].extent);
    EXPECT_EQ(e.x.hi, 10.0);
    EXPECT_EQ(e.y.lo, -5.0);

    // Empty lists restore straight edges.
    ASSERT_TRUE(p.set_graph_routes(1, {}, {}).has_value());
    EXPECT_TRUE(g.route_points.empty() && g.route_starts.empty());
    // With the routes gone, the extent falls back to the nodes' own span, x.hi 4.
    EXPECT_EQ(std::get<ExtentXy>(p.meta[1].extent).x.hi, 4.0);
}

TEST(GraphSetters, NodeCountCountsPickableNodes) {
    Plot p;
    EXPECT_EQ(p.node_count(), 0u);
    std::vector<P3> ten(10, P3{0, 0, 0});
    // These ten points are hidden below, yet the count of 13 (10 + 3 graph nodes) includes them.
    // The line and the mesh add none.
    p.add_scatter3d(ten, RED, 3, {});
    p.add_graph2d({{0, 0}, {1, 1}, {2, 2}}, {"", "", ""}, {RED, RED, RED}, {}, true, {}, {}, {}, {});
    p.add_line3d({{0, 0, 0}, {1, 1, 1}}, RED, 2, {});
    p.add_mesh3d({{0, 0, 0}}, {}, RED, std::nullopt, {});
    ASSERT_TRUE(p.set_visible(0, false).has_value());
    EXPECT_EQ(p.node_count(), 13u);
}

TEST(GraphSetters, EdgesAndRoutesNamingMissingNodesAreSkipped) {
    // A host may hand over edges that name no node and routes that outlive
    // their edges; drawing and picking skip them.
    Plot two;
    // Edges (0, 7) and (UINT32_MAX, 0) name missing nodes. There are four route starts for four
    // edges, and one border colour for two nodes.
    two.add_graph2d({{0, 0}, {1, 1}}, {"a", "b"}, {RED, RED}, {{0, 7}, {0, 1}, {1, 1}, {UINT32_MAX, 0}}, true, {},
                    std::vector<Rgb>{RED}, std::pair{std::vector<P2>{{3, 3}}, std::vector<std::uint32_t>{0, 1, 1, 1}},
                    {});
    // Adds node 2 with an edge to the missing node 9.
    ASSERT_TRUE(two.extend_graph(0, std::vector<P3>{{2, 2, 0}}, {}, std::vector<EdgeIdx>{{2, 9}}, std::nullopt));
    Plot three;
    three.add_graph3d({{0, 0, 0}, {1, 1, 1}}, {RED}, {{0, 7}, {9, 0}, {1, 1}}, 3.5f, {}, std::vector<Rgb>{RED}, {}, {});
    for (Plot* p : {&two, &three}) {
        const Framebuffer fb = vexlor_testing::render(*p, 160, 100);
        // Drawing completes a full RGBA buffer of 4 bytes per pixel despite the bad edges.
        EXPECT_EQ(fb.rgba().size(), 160u * 100u * 4u);
        // Samples a 7-pixel grid with a 6-pixel pick radius.
        for (float x = 0; x < 160; x += 7) {
            for (float y = 0; y < 100; y += 7) {
                const auto e = pick_element(*p, frame_geometry(*p, 160, 100), x, y, 6, 6);
                if (e && e->is_edge()) {
                    // Any edge that is picked is one of the trace's counted edges.
                    EXPECT_LT(e->index, p->traces[0].edge_count());
                }
            }
        }
    }
}

}  // namespace
}  // namespace vexlor_core
