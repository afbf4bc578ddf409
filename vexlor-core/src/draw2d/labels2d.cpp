// Texts of the 2D frame (tick labels, chart and axis titles, secondary axis
// labels). Positions, ticks and texts come from the layout; this module
// places them.
#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace detail {

namespace {

// Text placement in pixels per unit of text scale s.
constexpr std::int32_t GLYPH_HEIGHT = 7;    // a label is centred on its tick by half of this
constexpr std::int32_t TICK_LABEL_GAP = 5;  // between an axis and its tick labels
constexpr std::int32_t X_TITLE_DROP = 15;   // the x title's top below the plot: gap, tick labels, gap
constexpr std::int32_t EDGE_INSET = 3;      // the chart title from the top edge, the y title from the left

std::int32_t sat(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Left x of a text w pixels wide centred on `mid`, kept inside a frame W wide.
std::int32_t centred_left(std::int64_t mid, std::int64_t w, std::int64_t frame_w) {
    return sat(centred_text_left(mid, w, frame_w));
}

// Labels of one y axis, each beside its tick when the tick lies within the
// plot rectangle's rows; `left_of` gives the label's left x from its width.
template <class LeftOf>
void draw_y_labels(Framebuffer& fb, const Layout2d& l, const AxisMap& map, const std::vector<double>& ticks,
                   const std::vector<std::string>& labels, Rgb color, LeftOf left_of) {
    const std::int32_t s = static_cast<std::int32_t>(l.scale);
    const std::size_t n = std::min(ticks.size(), labels.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t p = round_i32(map.y_px(ticks[i]));
        if (p < l.y0 || p > l.y1) continue;
        const std::int64_t w = text_width(labels[i], s);
        font::draw_text(fb, left_of(w), sat(static_cast<std::int64_t>(p) - (GLYPH_HEIGHT * s) / 2), labels[i], s, 0.0f,
                        color);
    }
}

// Colour of a secondary axis's labels: that of the first shown trace on it.
Rgb axis_color(const Plot& plot, YAxis axis) {
    for (std::size_t i = 0; i < plot.traces.size(); ++i) {
        const Trace& t = plot.traces[i];
        if (!t.is_3d() && t.axis() == axis && plot.is_shown(i)) return t.color();
    }
    return plot.ink;
}

}  // namespace

void draw_axis_labels(const Plot& plot, Framebuffer& fb, const Layout2d& l) {
    const std::int32_t s = static_cast<std::int32_t>(l.scale);
    const auto frame_w = static_cast<std::int64_t>(fb.width());
    const std::size_t n = std::min(l.x_ticks.size(), l.x_labels.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t p = round_i32(l.map.x_px(l.x_ticks[i]));
        if (p < l.x0 || p > l.x1) continue;
        const std::int64_t w = text_width(l.x_labels[i], s);
        font::draw_text(fb, centred_left(p, w, frame_w), sat(static_cast<std::int64_t>(l.y1) + TICK_LABEL_GAP * s),
                        l.x_labels[i], s, 0.0f, plot.ink);
    }
    draw_y_labels(fb, l, l.map, l.y_ticks, l.y_labels, plot.ink, [&](std::int64_t w) {
        return sat(std::max<std::int64_t>(static_cast<std::int64_t>(l.x0) - TICK_LABEL_GAP * s - w, 0));
    });
}

void draw_titles(const Plot& plot, Framebuffer& fb, const Layout2d& l) {
    const std::int32_t s = static_cast<std::int32_t>(l.scale);
    const auto frame_w = static_cast<std::int64_t>(fb.width());
    const auto frame_h = static_cast<std::int64_t>(fb.height());
    const std::int64_t mid = (static_cast<std::int64_t>(l.x0) + l.x1) / 2;
    if (l.title) {
        const std::int64_t w = text_width(*l.title, s);
        font::draw_text(fb, centred_left(mid, w, frame_w), EDGE_INSET * s, *l.title, s, 0.0f, plot.ink_bright);
    }
    if (l.x_title) {
        const std::int64_t w = text_width(*l.x_title, s);
        font::draw_text(fb, centred_left(mid, w, frame_w), sat(static_cast<std::int64_t>(l.y1) + X_TITLE_DROP * s),
                        *l.x_title, s, 0.0f, plot.ink_bright);
    }
    if (l.y_title) {
        // Reads upwards; the layout keeps it only when it fits the height, so
        // the clamp's bounds never cross (guarded anyway).
        const std::int64_t w = text_width(*l.y_title, s);
        const std::int64_t lower = (static_cast<std::int64_t>(l.y0) + l.y1) / 2 + w / 2;
        const std::int64_t y = std::clamp<std::int64_t>(lower, std::min(w, frame_h - 1), frame_h - 1);
        font::draw_text_rot90(fb, EDGE_INSET * s, sat(y), *l.y_title, s, 0.0f, plot.ink_bright);
    }
}

void draw_secondary_labels(const Plot& plot, Framebuffer& fb, const Layout2d& l) {
    if (l.has_y2) {
        const std::int32_t left = sat(static_cast<std::int64_t>(l.x1) + l.y2_label_dx);
        draw_y_labels(fb, l, l.map_y2, l.y2_ticks, l.y2_labels, axis_color(plot, YAxis::Y2),
                      [&](std::int64_t) { return left; });
    }
    if (l.has_y3) {
        const std::int32_t left = sat(static_cast<std::int64_t>(l.x1) + l.y3_label_dx);
        draw_y_labels(fb, l, l.map_y3, l.y3_ticks, l.y3_labels, axis_color(plot, YAxis::Y3),
                      [&](std::int64_t) { return left; });
    }
}

}  // namespace detail

}  // namespace vexlor_core
