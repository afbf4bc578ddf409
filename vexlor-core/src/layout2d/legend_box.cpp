// Legend rows and panel geometry, of a 2D plot area or of a whole 3D frame.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/text_fit.hpp"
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

// Floor division of a by b > 0 (towards minus infinity).
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }

// How a panel is fitted to its plot area.
enum class Fit {
    Natural,  // the sizes as they are, names whole
    Tight,    // inner padding and margins as small as reads well, names whole
    Cut,      // tight, and the names shortened apart to the room
};

// The host's entries, else the named visible traces of the frame's kind.
std::vector<LegendRow> legend_rows(const Plot& plot, bool frame_3d) {
    std::vector<LegendRow> rows;
    if (!plot.legend_entries.empty()) {
        // Host entries replace the per-trace rows, whatever the frame.
        rows.reserve(plot.legend_entries.size());
        for (std::size_t i = 0; i < plot.legend_entries.size(); ++i) {
            const LegendEntry& e = plot.legend_entries[i];
            rows.push_back({e.label, i, e.color, e.swatch, e.border, e.visible});
        }
        return rows;
    }
    for (std::size_t h = 0; h < plot.traces.size(); ++h) {
        const Trace& t = plot.traces[h];
        const auto& name = t.name();
        if (!name || t.is_3d() != frame_3d) continue;
        const TraceMeta& m = plot.meta[h];
        if (!m.visible) continue;
        // Muted series stay listed (faded) so a click can bring them back.
        rows.push_back({*name, h, t.color(), Swatch::Square, std::nullopt, !m.muted});
    }
    return rows;
}

// The rows with their names as the legend shows them whole: series N for a
// name the font draws nothing of, told apart where the font draws two alike.
void make_readable(std::vector<LegendRow>& rows) {
    std::vector<std::string_view> names;
    std::vector<std::size_t> numbers;
    names.reserve(rows.size());
    numbers.reserve(rows.size());
    for (const LegendRow& row : rows) {
        names.push_back(row.label);
        numbers.push_back(row.index + 1);
    }
    std::vector<std::string> readable = readable_names(names, numbers);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].label = std::move(readable[i]);
}

// A legend laid out one way: whether it lies inside the area as that way
// allows, and whether its names show whole there.
struct Laid {
    LegendBox box;
    bool inside = false;
    bool whole = false;
};

// The panel of `rows` (not empty, names readable) in `area` at text scale s.
Laid lay_out(const std::vector<LegendRow>& rows, LegendCorner corner, const LegendArea& area, std::int32_t s, Fit fit) {
    const std::int64_t x0 = area.x0, x1 = area.x1, y0 = area.y0, y1 = area.y1;
    Laid out;
    LegendBox& box = out.box;
    box.rows = rows;
    box.scale = s;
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
    const std::int64_t natural_margin = box.margin;
    if (fit != Fit::Natural) {
        // Tight: as much inner padding beside the rows as above them, and a
        // margin of one border to the plot area's sides.
        box.pad_x = box.pad_y;
        box.margin = std::max(s, 1);
    }

    // Text width as the outline font draws it: 700 of every 800 units of the
    // font size per character, characters counted as Unicode scalar values.
    const auto chars_width = [&](std::size_t chars) {
        return std::int64_t{round_i32(static_cast<float>(chars) * box.font_size * 0.875f)};
    };
    const auto text_width_of = [&](std::string_view text) { return chars_width(count_scalars(text)); };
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

    // Rows and their bands. Off the grid a row's band starts at its text and
    // runs a pitch down; on it, each band is a whole number of grid rows
    // with the text centred, the first band on the first grid line far
    // enough below the panel's top, and the panel's padding around the bands
    // as small as reads well.
    std::int64_t panel_top = y0 + box.pad_x;
    std::int64_t pitch = box.pitch;
    std::int64_t row_top = panel_top + box.pad_y;
    std::int64_t text_dy = 0;
    std::int64_t below = std::int64_t{h} + box.pad_y;  // from the last row's top to the panel's bottom edge
    if (area.row_grid > 0) {
        const std::int64_t g = area.row_grid;
        const std::int64_t least = legend_size(1.4f, hf);  // a row's text and a little room
        pitch = g * std::max<std::int64_t>(1, (least + g - 1) / g);
        const std::int64_t inset = std::max<std::int64_t>(std::int64_t{s} + 1, box.pad_y - (pitch - h) / 2);
        row_top = -floor_div(-(panel_top + inset), g) * g;
        panel_top = row_top - inset;
        text_dy = (pitch - h) / 2;
        below = pitch - 1 + inset;
    }
    box.pitch = clamp_i32(pitch);

    // Rows that fit one column above the plot area's bottom edge (at least
    // one). A legend whose rows all fit keeps its single column; otherwise
    // the rows go into as many columns as needed, and where the plot area is
    // too narrow for those, the columns it holds show the first rows and a
    // last cell "+N more".
    const std::int64_t first_row_bottom = row_top + below;
    const std::int64_t bottom = y1 - 1;
    const std::int64_t fit_rows = bottom >= first_row_bottom ? (bottom - first_row_bottom) / pitch + 1 : 1;
    // The width between the margins on both sides of the plot area.
    const std::int64_t room = (x1 - box.margin) - (x0 + box.margin);
    std::int64_t columns = 1, column_rows = total;
    if (total > fit_rows) {
        // Wide enough for the longest "+N more" as well.
        const std::int64_t widest_cell =
            column_width(std::max(text_w, text_width_of(more_text(static_cast<std::size_t>(total)))));
        const std::int64_t most = std::max<std::int64_t>(room / std::max<std::int64_t>(widest_cell, 1), 1);
        const std::int64_t needed = (total + fit_rows - 1) / fit_rows;
        if (needed <= most) {
            columns = needed;
            column_rows = (total + columns - 1) / columns;
        } else {
            columns = most;
            column_rows = fit_rows;
            const std::int64_t shown = columns * fit_rows - 1;
            box.more = static_cast<std::size_t>(total - shown);
            box.rows.resize(static_cast<std::size_t>(shown));
            box.more_label = more_text(box.more);
            column_w = column_width(std::max(widest_row(), text_width_of(box.more_label)));
        }
    }

    // A single column wider than the room has its names shortened apart to
    // it, "+N more" to "+N" where the words do not fit (the count is never
    // cut). Several columns only come where they fit.
    bool cut = false;
    if (fit == Fit::Cut && columns * column_w > room) {
        const std::int64_t text_room = room - column_width(0);
        std::size_t longest = count_scalars(box.more_label);
        for (const LegendRow& row : box.rows) longest = std::max(longest, count_scalars(row.label));
        const std::size_t fit_chars = chars_within(text_room, longest, chars_width);
        std::vector<std::string> names;
        std::vector<std::size_t> numbers;
        for (const LegendRow& row : box.rows) {
            names.push_back(row.label);
            numbers.push_back(row.index + 1);
        }
        std::vector<std::string> fitted = shorten_apart(names, numbers, fit_chars);
        for (std::size_t i = 0; i < box.rows.size(); ++i) {
            cut = cut || fitted[i] != box.rows[i].label;
            box.rows[i].label = std::move(fitted[i]);
        }
        if (box.more > 0 && count_scalars(box.more_label) > fit_chars) box.more_label = "+" + std::to_string(box.more);
        column_w = column_width(std::max(widest_row(), text_width_of(box.more_label)));
    }
    box.columns = clamp_i32(columns);
    box.column_rows = clamp_i32(column_rows);
    box.column_pitch = clamp_i32(column_w);
    const std::int64_t width = columns * column_w;

    // Natural: a margin from the corner's side, and whole while the far side
    // keeps a margin too. Tight: the margins share what the panel leaves, up
    // to the natural one each; a panel wider than the area even so starts
    // at its left so that the names' beginnings show.
    std::int64_t left = 0;
    if (fit == Fit::Natural) {
        left = corner == LegendCorner::TopLeft ? x0 + box.margin : x1 - box.margin - width;
        out.inside = width <= x1 - x0 - box.margin;
    } else {
        const std::int64_t side = std::clamp<std::int64_t>((x1 - x0 - width) / 2, box.margin, natural_margin);
        left = corner == LegendCorner::TopLeft ? x0 + side : x1 - side - width;
        left = std::max(left, x0 + box.margin);
        out.inside = width <= x1 - x0 - 2 * std::int64_t{box.margin};
    }
    out.whole = out.inside && !cut;
    box.x0 = clamp_i32(left);
    box.x1 = clamp_i32(left + width);
    box.y0 = clamp_i32(panel_top);
    box.row_top = clamp_i32(row_top);
    box.text_dy = clamp_i32(text_dy);
    box.y1 = clamp_i32(row_top + (column_rows - 1) * pitch + below);
    return out;
}

}  // namespace

std::optional<LegendBox> legend_box(const Plot& plot, const LegendArea& area) {
    if (!plot.legend_visible) return std::nullopt;
    std::vector<LegendRow> rows = legend_rows(plot, area.frame_3d);
    if (rows.empty()) return std::nullopt;
    make_readable(rows);
    // Whole names at the area's text scale, with the natural sizes or tight
    // ones; else whole at a smaller scale; else shortened at the smallest,
    // or smaller still where even the shortest names are too wide.
    const std::int32_t smallest = smallest_name_scale(area.scale);
    for (std::int64_t s = area.scale; s >= smallest; --s) {
        for (const Fit fit : {Fit::Natural, Fit::Tight}) {
            Laid laid = lay_out(rows, plot.legend_corner, area, static_cast<std::int32_t>(s), fit);
            if (laid.whole) return std::move(laid.box);
        }
    }
    for (std::int32_t s = smallest;;) {
        Laid laid = lay_out(rows, plot.legend_corner, area, s, Fit::Cut);
        if (laid.inside || s <= 1) return std::move(laid.box);
        // Widths grow about in proportion to the scale: a first guess, then
        // one step at a time.
        const std::int64_t room = std::int64_t{area.x1} - area.x0;
        const std::int64_t width = std::max<std::int64_t>(std::int64_t{laid.box.x1} - laid.box.x0, 1);
        // The guess is clamped as a double: a huge room over a narrow box
        // would not fit an int. Where the width gives no clue (the rows do
        // not fit the height), a huge scale halves instead of counting down.
        const double guess =
            static_cast<double>(s) * static_cast<double>(std::max<std::int64_t>(room, 0)) / static_cast<double>(width);
        const std::int32_t step_down = guess >= s - 1 && s > 16 ? s / 2 : s - 1;
        s = static_cast<std::int32_t>(std::clamp(guess, 1.0, static_cast<double>(step_down)));
    }
}

std::string more_text(std::size_t n) { return "+" + std::to_string(n) + " more"; }

std::optional<LegendBox> legend_box_3d(const Plot& plot, std::size_t w, std::size_t h, std::int32_t row_grid) {
    const auto s = static_cast<std::int32_t>(text_scale_2d(h));
    // The frame is at least one pixel wide, whatever width it is asked for.
    const auto right = static_cast<std::int32_t>(std::clamp<std::size_t>(w, 1, INT32_MAX)) - 1;
    const auto bottom = static_cast<std::int32_t>(std::clamp<std::size_t>(h, 1, INT32_MAX)) - 1;
    return legend_box(
        plot,
        LegendArea{.x0 = 0, .x1 = right, .y0 = 0, .y1 = bottom, .scale = s, .frame_3d = true, .row_grid = row_grid});
}

}  // namespace vexlor_core
