// Legend rows and panel geometry, of a 2D plot area or of a whole 3D frame.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

// Pixel sums are done in 64 bits and clamped back, so extreme edges or
// scales saturate instead of overflowing.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// round(factor x h) of the f32 product, at least 1.
std::int32_t legend_size(float factor, float h) { return std::max(round_i32(factor * h), 1); }

}  // namespace

std::optional<LegendBox> legend_box(const Plot& plot, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                    std::int32_t y1, std::int32_t s, bool frame_3d) {
    if (!plot.legend_visible) return std::nullopt;
    const std::vector<LegendEntry>& legend_entries = plot.legend_entries;
    const auto& traces = plot.traces;

    LegendBox box;
    if (!legend_entries.empty()) {
        // Host entries replace the per-trace rows, whatever the frame.
        box.rows.reserve(legend_entries.size());
        for (std::size_t i = 0; i < legend_entries.size(); ++i) {
            const LegendEntry& e = legend_entries[i];
            box.rows.push_back({e.label, i, e.color, e.swatch, e.border, e.visible});
        }
    } else {
        for (std::size_t h = 0; h < traces.size(); ++h) {
            const Trace& t = traces[h];
            const auto& name = t.name();
            if (!name || t.is_3d() != frame_3d) continue;
            const TraceMeta& m = plot.meta[h];
            if (!m.visible) continue;
            // Muted series stay listed (faded) so a click can bring them back.
            box.rows.push_back({*name, h, t.color(), Swatch::Square, std::nullopt, !m.muted});
        }
    }
    if (box.rows.empty()) return std::nullopt;

    const std::int32_t h = clamp_i32(std::int64_t{7} * s);
    const auto hf = static_cast<float>(h);
    const auto sf = static_cast<float>(s);
    box.pad_x = legend_size(1.2f, hf);
    box.pad_y = legend_size(0.6f, hf);
    box.swatch = legend_size(0.75f, hf);
    box.pitch = legend_size(1.75f, hf);
    box.margin = legend_size(1.5f, hf);
    box.radius = 0.42f * hf;
    box.border = sf;
    box.font_size = hf - 0.5f * sf;

    // Text width as the outline font draws it: 700 of every 800 units of the
    // font size per character, characters counted as Unicode scalar values.
    const auto text_width_of = [&](std::string_view text) {
        const auto n = static_cast<float>(count_scalars(text));
        return std::int64_t{round_i32(n * box.font_size * 0.875f)};
    };
    const auto widest_row = [&] {
        std::int64_t w = 0;
        for (const LegendRow& row : box.rows) w = std::max(w, text_width_of(row.label));
        return w;
    };
    // One column's width: text, swatch and its gap, and the inner padding.
    const auto column_width = [&](std::int64_t text) {
        return text + 2 * std::int64_t{box.swatch} + 2 * std::int64_t{box.pad_x};
    };
    const auto total = static_cast<std::int64_t>(box.rows.size());
    const std::int64_t text_w = widest_row();
    std::int64_t column_w = column_width(text_w);

    // Rows that fit one column above the plot area's bottom edge (at least
    // one). A legend whose rows all fit keeps its single column; otherwise
    // the rows go into as many columns as needed, and where the plot area is
    // too narrow for those, the columns it holds show the first rows and a
    // last cell "+N more".
    const std::int64_t top = std::int64_t{y0} + box.pad_x;
    const std::int64_t first_row_bottom = top + 2 * std::int64_t{box.pad_y} + h;
    const std::int64_t bottom = std::int64_t{y1} - 1;
    const std::int64_t fit = bottom >= first_row_bottom ? (bottom - first_row_bottom) / box.pitch + 1 : 1;
    std::int64_t columns = 1, column_rows = total;
    if (total > fit) {
        const std::int64_t room = (std::int64_t{x1} - box.margin) - (std::int64_t{x0} + box.margin);
        // Wide enough for the longest "+N more" as well.
        const std::int64_t widest_cell =
            column_width(std::max(text_w, text_width_of(more_text(static_cast<std::size_t>(total)))));
        const std::int64_t most = std::max<std::int64_t>(room / std::max<std::int64_t>(widest_cell, 1), 1);
        const std::int64_t needed = (total + fit - 1) / fit;
        if (needed <= most) {
            columns = needed;
            column_rows = (total + columns - 1) / columns;
        } else {
            columns = most;
            column_rows = fit;
            const std::int64_t shown = columns * fit - 1;
            box.more = static_cast<std::size_t>(total - shown);
            box.rows.resize(static_cast<std::size_t>(shown));
            column_w = column_width(std::max(widest_row(), text_width_of(more_text(box.more))));
        }
    }
    box.columns = clamp_i32(columns);
    box.column_rows = clamp_i32(column_rows);
    box.column_pitch = clamp_i32(column_w);
    const std::int64_t width = columns * column_w;

    if (plot.legend_corner == LegendCorner::TopLeft) {
        box.x0 = clamp_i32(std::int64_t{x0} + box.margin);
        box.x1 = clamp_i32(std::int64_t{box.x0} + width);
    } else {
        box.x1 = clamp_i32(std::int64_t{x1} - box.margin);
        box.x0 = clamp_i32(std::int64_t{box.x1} - width);
    }
    box.y0 = clamp_i32(top);
    box.y1 = clamp_i32(std::int64_t{box.y0} + 2 * std::int64_t{box.pad_y} + h + (column_rows - 1) * box.pitch);
    return box;
}

std::string more_text(std::size_t n) { return "+" + std::to_string(n) + " more"; }

std::optional<LegendBox> legend_box_3d(const Plot& plot, std::size_t w, std::size_t h) {
    const auto s = static_cast<std::int32_t>(text_scale_2d(h));
    // The frame is at least one pixel wide, whatever width it is asked for.
    const auto right = static_cast<std::int32_t>(std::clamp<std::size_t>(w, 1, INT32_MAX)) - 1;
    const auto bottom = static_cast<std::int32_t>(std::clamp<std::size_t>(h, 1, INT32_MAX)) - 1;
    return legend_box(plot, 0, right, 0, bottom, s, true);
}

}  // namespace vexlor_core
