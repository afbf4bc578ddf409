// 3D graphs inside the scene pass: edges as lines, nodes as marks with
// optional borders, hover and selection highlights, labels fitted inside the
// node discs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene3d/projection_detail.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/scene3d.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

// Node without a colour of its own.
constexpr Rgb DEFAULT_NODE_COLOR{120, 180, 230};
// What a node without a colour counts as when an edge blends its ends.
constexpr Rgb EDGE_END_FALLBACK{150, 150, 150};
// Label ink on bright and on dark nodes, and the luma that separates them.
constexpr Rgb INK_ON_BRIGHT{18, 18, 22};
constexpr Rgb INK_ON_DARK{242, 242, 246};
constexpr float BRIGHT_LUMA = 140.0f;

// Highlights and borders are drawn as solid shapes: rings and dots become
// discs, an open diamond a filled one.
Shape filled_form(Shape s) {
    switch (s) {
        case Shape::Ring:
        case Shape::Dot:
            return Shape::Disc;
        case Shape::DiamondOpen:
            return Shape::Diamond;
        default:
            return s;
    }
}

// Default edge colour: a dimmed blend of the two end colours, per channel
// ((a + b) >> 2) + 20.
Rgb edge_blend(Rgb a, Rgb b) {
    const auto ch = [](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(((static_cast<unsigned>(x) + y) >> 2) + 20);
    };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// The largest text scale s <= start at which a line of maxn characters fits
// across a disc of radius r at the height of the text's edge; 0 when it does
// not fit even at scale 1.
std::int32_t label_scale(float r, std::size_t maxn, std::int32_t start) {
    const float width_units = 6.0f * static_cast<float>(maxn) - 1.0f;
    for (std::int32_t s = start; s >= 1; --s) {
        const float sf = static_cast<float>(s);
        const float hh = 3.5f * sf + 1.0f;
        if (r > hh && 2.0f * std::sqrt(r * r - hh * hh) - 2.0f >= width_units * sf) return s;
    }
    return 0;
}

}  // namespace

void draw_graph3d(Framebuffer& fb, Scene3d& sc, const Graph3d& t) {
    const float ms = sc.ms;
    const std::size_t n = t.positions.size();

    std::size_t maxn = 0;
    if (t.labels) {
        for (const std::string& l : *t.labels) maxn = std::max(maxn, count_scalars(l));
    }

    // Each node is projected once and shared by its edges and its mark.
    std::vector<P3> q;
    std::vector<std::uint8_t> ok;
    project_points(sc.proj, t.positions, q, ok);

    const auto node_color = [&](std::size_t l, Rgb fallback) {
        return l < t.node_colors.size() ? t.node_colors[l] : fallback;
    };

    // Edges (not faded), each advancing the flat edge index even when skipped.
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const std::size_t k = sc.edge++;
        const auto [ia, ib] = t.edges[e];
        if (ia >= n || ib >= n || !ok[ia] || !ok[ib]) continue;
        const P3& a = q[ia];
        const P3& b = q[ib];
        if (sc.is_selected_edge(k)) {
            disc_run(fb, a, b, std::max(1.6f * ms, 0.5f), HIGHLIGHT_COLOR, FRONT_DEPTH);
        } else if (sc.is_hovered_edge(k)) {
            disc_run(fb, a, b, std::max(ms, 0.5f), HIGHLIGHT_COLOR, FRONT_DEPTH);
        } else {
            const Rgb c = (t.edge_colors && e < t.edge_colors->size())
                              ? (*t.edge_colors)[e]
                              : edge_blend(node_color(ia, EDGE_END_FALLBACK), node_color(ib, EDGE_END_FALLBACK));
            line_segment(fb, a, b, c);
        }
    }

    const std::int32_t first_scale = std::max(round_i32(static_cast<double>(ms)), 1);
    for (std::size_t l = 0; l < n; ++l) {
        const std::size_t k = sc.node++;
        if (!ok[l]) continue;  // a missing sample keeps its node number
        const auto [x, y, depth] = q[l];
        const Rgb color = node_color(l, DEFAULT_NODE_COLOR);
        const float r = ((t.node_sizes && l < t.node_sizes->size()) ? (*t.node_sizes)[l] : t.size) * ms;
        const Shape shape = (t.node_shapes && l < t.node_shapes->size()) ? (*t.node_shapes)[l] : Shape::Disc;
        const Shape solid = filled_form(shape);
        const Rgb faded = sc.fade(color, depth);

        if (t.borders && l < t.borders->size()) {
            // Just behind the node, so the node covers all but the rim.
            fb.mark(x, y, depth + 1e-4f, r + std::max(0.2f * r, 1.0f), solid, sc.fade((*t.borders)[l], depth));
        }
        if (sc.is_selected_node(k)) {
            fb.mark(x, y, FRONT_DEPTH, r + 2.2f * ms, solid, HIGHLIGHT_COLOR);
            fb.mark(x, y, FRONT_DEPTH, r + 0.6f * ms, solid, color);
        } else if (sc.is_hovered_node(k)) {
            fb.mark(x, y, FRONT_DEPTH, r + 1.2f * ms, solid, HIGHLIGHT_COLOR);
        } else {
            fb.mark(x, y, depth, r, shape, faded);
        }

        if (!t.labels || l >= t.labels->size() || (*t.labels)[l].empty()) continue;
        const std::string& label = (*t.labels)[l];
        // Every label of the trace is sized for the widest one on its own node.
        const std::int32_t s = label_scale(r, maxn, first_scale);
        if (s == 0) continue;
        Rgb ink;
        if (t.label_color) {
            ink = *t.label_color;
        } else {
            const float luma = 0.2126f * faded.r + 0.7152f * faded.g + 0.0722f * faded.b;
            ink = luma > BRIGHT_LUMA ? INK_ON_BRIGHT : INK_ON_DARK;
        }
        const float sf = static_cast<float>(s);
        const float text_w = 6.0f * static_cast<float>(count_scalars(label)) * sf - sf;
        const std::int32_t x0 = round_i32(static_cast<double>(x - text_w / 2.0f));
        const std::int32_t y0 = round_i32(static_cast<double>(y - 3.5f * sf));
        // At the node's own depth: a highlight (at FRONT_DEPTH) hides the label.
        font::draw_text(fb, x0, y0, label, s, depth - 1e-4f, ink);
    }
}

}  // namespace vexlor_core
