// 3D graphs inside the scene pass: edges as lines, nodes as marks with
// optional borders, hover and selection highlights, labels fitted inside the
// node discs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/layers3d.hpp"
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

class GraphLayer final : public detail::Layer3d {
public:
    GraphLayer(Scene3d& sc, const Graph3d& t)
        : t_(t),
          sc_(sc),
          first_edge_(sc.edge),
          first_node_(sc.node),
          edges_(t.edges.size()),
          nodes_(t.positions.size()) {
        sc.edge += t.edges.size();
        sc.node += t.positions.size();
        if (t.labels) {
            for (const std::string& l : *t.labels) maxn_ = std::max(maxn_, count_scalars(l));
        }
        // Each node is projected once and shared by its edges and its mark.
        project_points(sc.proj, t.positions, q_, ok_);
    }

    // Labels are text, which has no form limited to rows.
    bool bandable() const override { return !t_.labels; }

    void plan_rows(const detail::WriteBox& box, std::vector<double>& work) override {
        const detail::MarkSizeCap cap(box);
        edges_.plan_rows(box, work, [&](std::size_t e) { return edge_span(e); });
        nodes_.plan_rows(box, work, [&](std::size_t l) { return node_span(l, cap); });
    }

    void draw(Framebuffer& fb, detail::Rows rows) const override {
        // Node sizes are capped for the whole frame, as planned.
        const detail::MarkSizeCap cap(detail::WriteBox::of(fb));
        // Edges (not faded), then the nodes over them.
        edges_.draw(rows, [&](std::size_t e) { draw_edge(fb, e, rows); });
        detail::BandMarks marks(fb, rows);
        nodes_.draw(rows, [&](std::size_t l) { draw_node(fb, marks, l, cap); });
        marks.flush();
    }

private:
    Rgb node_color(std::size_t l, Rgb fallback) const {
        return l < t_.node_colors.size() ? t_.node_colors[l] : fallback;
    }
    // The node's radius in frame pixels, capped as every mark is (worked
    // out in f64: size x scale can pass the largest f32).
    float radius(std::size_t l, const detail::MarkSizeCap& cap) const {
        const float size = (t_.node_sizes && l < t_.node_sizes->size()) ? (*t_.node_sizes)[l] : t_.size;
        return cap(static_cast<double>(size) * sc_.ms, q_[l][0], q_[l][1]);
    }
    bool edge_drawn(std::size_t e) const {
        const auto [ia, ib] = t_.edges[e];
        return ia < q_.size() && ib < q_.size() && ok_[ia] && ok_[ib];
    }

    detail::RowSpan edge_span(std::size_t e) const {
        if (!edge_drawn(e)) return {};
        const auto [ia, ib] = t_.edges[e];
        const std::size_t k = first_edge_ + e;
        const float ms = sc_.ms;
        if (!sc_.is_selected_edge(k) && !sc_.is_hovered_edge(k)) return detail::segment_span(q_[ia], q_[ib], 1.0, 1.0);
        const double r = std::max(sc_.is_selected_edge(k) ? 1.6f * ms : ms, 0.5f);
        return detail::segment_span(q_[ia], q_[ib], r + 1.0, (2.0 * r + 1.0) * (2.0 * r + 1.0));
    }

    // Each edge advances the flat edge index even when skipped.
    void draw_edge(Framebuffer& fb, std::size_t e, detail::Rows rows) const {
        const std::size_t k = first_edge_ + e;
        if (!edge_drawn(e)) return;
        const auto [ia, ib] = t_.edges[e];
        const P3& a = q_[ia];
        const P3& b = q_[ib];
        const float ms = sc_.ms;
        if (sc_.is_selected_edge(k)) {
            detail::disc_run_rows(fb, a, b, std::max(1.6f * ms, 0.5f), HIGHLIGHT_COLOR, FRONT_DEPTH, rows);
        } else if (sc_.is_hovered_edge(k)) {
            detail::disc_run_rows(fb, a, b, std::max(ms, 0.5f), HIGHLIGHT_COLOR, FRONT_DEPTH, rows);
        } else {
            const Rgb c = (t_.edge_colors && e < t_.edge_colors->size())
                              ? (*t_.edge_colors)[e]
                              : edge_blend(node_color(ia, EDGE_END_FALLBACK), node_color(ib, EDGE_END_FALLBACK));
            detail::line_segment_rows(fb, a, b, c, rows);
        }
    }

    detail::RowSpan node_span(std::size_t l, const detail::MarkSizeCap& cap) const {
        if (!ok_[l]) return {};
        const float r = radius(l, cap), ms = sc_.ms;
        // The largest of the node's marks: its own, a highlight or its border.
        float s = std::fmax(r, r + 2.2f * ms);
        if (t_.borders && l < t_.borders->size()) s = std::fmax(s, r + std::max(0.2f * r, 1.0f));
        return detail::mark_span(q_[l][0], q_[l][1], s);
    }

    void draw_node(Framebuffer& fb, detail::BandMarks& marks, std::size_t l, const detail::MarkSizeCap& cap) const {
        const std::size_t k = first_node_ + l;
        if (!ok_[l]) return;  // a missing sample keeps its node number
        const float ms = sc_.ms;
        const auto [x, y, depth] = q_[l];
        const Rgb color = node_color(l, DEFAULT_NODE_COLOR);
        const float r = radius(l, cap);
        const Shape shape = (t_.node_shapes && l < t_.node_shapes->size()) ? (*t_.node_shapes)[l] : Shape::Disc;
        const Shape solid = filled_form(shape);
        const Rgb faded = sc_.fade(color, depth);

        if (t_.borders && l < t_.borders->size()) {
            // Just behind the node, so the node covers all but the rim.
            marks.mark(x, y, depth + 1e-4f, r + std::max(0.2f * r, 1.0f), solid, sc_.fade((*t_.borders)[l], depth));
        }
        if (sc_.is_selected_node(k)) {
            marks.mark(x, y, FRONT_DEPTH, r + 2.2f * ms, solid, HIGHLIGHT_COLOR);
            marks.mark(x, y, FRONT_DEPTH, r + 0.6f * ms, solid, color);
        } else if (sc_.is_hovered_node(k)) {
            marks.mark(x, y, FRONT_DEPTH, r + 1.2f * ms, solid, HIGHLIGHT_COLOR);
        } else {
            marks.mark(x, y, depth, r, shape, faded);
        }

        if (!t_.labels || l >= t_.labels->size() || (*t_.labels)[l].empty()) return;
        const std::string& label = (*t_.labels)[l];
        // Every label of the trace is sized for the widest one on its own node.
        const std::int32_t s = label_scale(r, maxn_, std::max(round_i32(static_cast<double>(ms)), 1));
        if (s == 0) return;
        Rgb ink;
        if (t_.label_color) {
            ink = *t_.label_color;
        } else {
            const float luma = 0.2126f * faded.r + 0.7152f * faded.g + 0.0722f * faded.b;
            ink = luma > BRIGHT_LUMA ? INK_ON_BRIGHT : INK_ON_DARK;
        }
        const float sf = static_cast<float>(s);
        const float text_w = 6.0f * static_cast<float>(count_scalars(label)) * sf - sf;
        const std::int32_t x0 = round_i32(static_cast<double>(x - text_w / 2.0f));
        const std::int32_t y0 = round_i32(static_cast<double>(y - 3.5f * sf));
        // At the node's own depth: a highlight (at FRONT_DEPTH) hides the label.
        marks.flush();
        font::draw_text(fb, x0, y0, label, s, depth - 1e-4f, ink);
    }

    const Graph3d& t_;
    Scene3d sc_;
    std::size_t first_edge_, first_node_;
    detail::PrimitiveList edges_, nodes_;
    std::size_t maxn_ = 0;
    std::vector<P3> q_;
    std::vector<std::uint8_t> ok_;
};

}  // namespace

std::unique_ptr<detail::Layer3d> detail::graph_layer(Scene3d& sc, const Graph3d& t) {
    return std::make_unique<GraphLayer>(sc, t);
}

}  // namespace vexlor_core
