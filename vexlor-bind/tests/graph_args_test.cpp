// Graph and mesh argument helpers: node colours padded or cut to the node
// count, node shape words, routes flattened and counted, mesh indices.
#include "vexlor_bind/graph_args.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexlor_bind {
namespace {

using vexlor_core::NodeShape;
using vexlor_core::P2;
using vexlor_core::Rgb;

constexpr Rgb RED{255, 0, 0};
constexpr Rgb GREEN{0, 255, 0};
constexpr Rgb BLUE{0, 0, 255};
// UNI is the fallback colour passed to graph_node_colors for nodes without a given colour.
constexpr Rgb UNI{9, 9, 9};

// graph_node_colors returns exactly n colours: the given ones in order, padded with the fallback
// or cut to n. nullopt and an empty list both give all fallback.
TEST(GraphArgs, NodeColorsHaveExactlyOnePerNode) {
    struct Case {
        const char* name;
        std::size_t n;
        std::optional<std::vector<Rgb>> given;
        std::vector<Rgb> want;
    };
    const Case cases[] = {
        {"none given", 3, std::nullopt, {UNI, UNI, UNI}},
        {"short list padded", 3, std::vector<Rgb>{RED}, {RED, UNI, UNI}},
        {"long list cut", 2, std::vector<Rgb>{RED, GREEN, BLUE}, {RED, GREEN}},
        {"empty list", 2, std::vector<Rgb>{}, {UNI, UNI}},
        {"no nodes", 0, std::vector<Rgb>{RED}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got =
            graph_node_colors(c.n, c.given ? std::optional<std::span<const Rgb>>(*c.given) : std::nullopt, UNI);
        EXPECT_EQ(got, c.want);
    }
}

TEST(GraphArgs, NodeShapeWords) {
    // Several words map to one shape: rect, rectangle and square give Box, and oval and circle
    // give Ellipse. An empty word list parses to an empty shape list.
    const std::vector<std::string> words = {"rounded", "box",  "rect",   "rectangle", "square",
                                            "ellipse", "oval", "circle", "diamond"};
    const std::vector<NodeShape> want = {NodeShape::Rounded, NodeShape::Box,     NodeShape::Box,
                                         NodeShape::Box,     NodeShape::Box,     NodeShape::Ellipse,
                                         NodeShape::Ellipse, NodeShape::Ellipse, NodeShape::Diamond};
    EXPECT_EQ(parse_node_shapes(words).value(), want);
    EXPECT_TRUE(parse_node_shapes(std::vector<std::string>{}).value().empty());

    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string want;
    };
    // Words here match case-sensitively, unlike DOT shape values. Only the first unknown word is
    // reported, and it is quoted with escapes in the message.
    const Case cases[] = {
        {"unknown word",
         {"box", "hexagon", "nope"},
         R"(unknown node shape "hexagon"; expected one of rounded, box, ellipse, diamond)"},
        {"case-sensitive", {"Box"}, R"(unknown node shape "Box"; expected one of rounded, box, ellipse, diamond)"},
        {"escaped", {"a\"\n"}, R"(unknown node shape "a\"\n"; expected one of rounded, box, ellipse, diamond)"},
        {"3D marker words are not box shapes",
         {"star"},
         R"(unknown node shape "star"; expected one of rounded, box, ellipse, diamond)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parse_node_shapes(c.words);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.want);
    }
}

TEST(GraphArgs, RoutesFlattenAndCount) {
    const P2 a{1, 2}, b{3, 4}, c{5, 6};
    struct Case {
        const char* name;
        std::vector<std::vector<P2>> routes;
        std::vector<P2> points;
        std::vector<std::uint32_t> starts;
    };
    // flatten_routes joins the per-edge point lists into one list and records where each edge's
    // points begin. An edge with no points gets the same start as the next, so {{a,b},{},{c}}
    // gives starts 0, 2, 2.
    const Case cases[] = {
        {"middle edge straight", {{a, b}, {}, {c}}, {a, b, c}, {0, 2, 2}},
        {"no routes", {}, {}, {}},
        {"all straight", {{}, {}}, {}, {0, 0}},
        {"last edge straight", {{a}, {}}, {a}, {0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto flat = flatten_routes(k.routes).value();
        EXPECT_EQ(flat.points, k.points);
        EXPECT_EQ(flat.starts, k.starts);
    }

    // check_routes accepts a starts list with exactly one entry per edge, or an empty list for any
    // edge count, and rejects any other length, including entries for zero edges.
    const std::vector<std::uint32_t> two = {0, 1};
    EXPECT_TRUE(check_routes(2, two).has_value());
    EXPECT_TRUE(check_routes(5, {}).has_value());
    EXPECT_EQ(check_routes(3, two).error().message, "routes must have one entry per edge; got 2 for 3 edges");
    EXPECT_EQ(check_routes(0, two).error().message, "routes must have one entry per edge; got 2 for 0 edges");
}

TEST(GraphArgs, MeshIndices) {
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<std::uint32_t> indices;
        std::optional<std::string> error;
    };
    // check_mesh_indices fails on the first index not less than the vertex count, so an index
    // equal to n and the largest uint32 value are both rejected.
    const Case cases[] = {
        {"in range", 3, {0, 1, 2}, std::nullopt},
        {"no triangles", 0, {}, std::nullopt},
        {"index equal to the count", 3, {0, 1, 3}, "triangle index 3 names no vertex; the mesh has 3"},
        {"first bad index wins", 4, {9, 0, 7}, "triangle index 9 names no vertex; the mesh has 4"},
        {"no vertices", 0, {0, 0, 0}, "triangle index 0 names no vertex; the mesh has 0"},
        {"largest index", 2, {0, 1, 4294967295u}, "triangle index 4294967295 names no vertex; the mesh has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check_mesh_indices(c.n, c.indices);
        if (c.error) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().message, *c.error);
        } else {
            EXPECT_TRUE(r.has_value());
        }
    }
}

}  // namespace
}  // namespace vexlor_bind
