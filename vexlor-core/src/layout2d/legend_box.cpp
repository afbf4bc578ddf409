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

// The fewest characters a label may keep (the count fit_chars takes) so that
// no two different labels read the same: at least one character and "...",
// and past the longest start two labels share. Worked example: "signal_a"
// and "signal_b" share 7 characters, so a cut must keep 8 and the dots
// (11), more than either has: both stay whole.
std::size_t distinct_chars(const std::vector<LegendRow>& rows) {
    std::vector<std::vector<char32_t>> labels;
    labels.reserve(rows.size());
    for (const LegendRow& row : rows) labels.push_back(decode_utf8(row.label));
    std::sort(labels.begin(), labels.end());
    // Two labels that share their first n characters differ once a cut keeps
    // n + 1 of them and the dots, or once neither is cut. In sorted order no
    // two labels share a longer start than the neighbours between them, so
    // comparing neighbours is enough.
    std::size_t chars = 4;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        const auto& a = labels[i - 1];
        const auto& b = labels[i];
        if (a == b) continue;
        const auto shared =
            static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        chars = std::max(chars, std::min(shared + 4, std::max(a.size(), b.size())));
    }
    return chars;
}

// The columns a panel may take: the frame's (0..frame_w - 1), and at least
// the plot area's.
std::pair<std::int64_t, std::int64_t> frame_columns(const LegendArea& area) {
    return {std::min<std::int64_t>(area.x0, 0), std::max<std::int64_t>(area.x1, std::int64_t{area.frame_w} - 1)};
}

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

// The panel of `rows` (not empty) in `area` at text scale s.
LegendBox lay_out(const Plot& plot, std::vector<LegendRow> rows, const LegendArea& area, std::int32_t s) {
    const std::int32_t x0 = area.x0, x1 = area.x1, y0 = area.y0, y1 = area.y1;
    LegendBox box;
    box.rows = std::move(rows);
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

    // Rows that fit one column above the plot area's bottom edge (at least
    // one). A legend whose rows all fit keeps its single column; otherwise
    // the rows go into as many columns as needed, and where the plot area is
    // too narrow for those, the columns it holds show the first rows and a
    // last cell "+N more".
    const std::int64_t top = std::int64_t{y0} + box.pad_x;
    const std::int64_t first_row_bottom = top + 2 * std::int64_t{box.pad_y} + h;
    const std::int64_t bottom = std::int64_t{y1} - 1;
    const std::int64_t fit = bottom >= first_row_bottom ? (bottom - first_row_bottom) / box.pitch + 1 : 1;
    // The width between the margins on both sides of the plot area.
    const std::int64_t room = (std::int64_t{x1} - box.margin) - (std::int64_t{x0} + box.margin);
    std::int64_t columns = 1, column_rows = total;
    if (total > fit) {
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
            box.more_label = more_text(box.more);
            column_w = column_width(std::max(widest_row(), text_width_of(box.more_label)));
        }
    }

    const auto [frame_lo, frame_hi] = frame_columns(area);
    // A panel too wide for the plot area has one column (more columns are
    // only taken where they fit). It spreads over the frame beside the plot
    // area, and where the frame is too narrow as well its texts are
    // shortened to the room between the frame's margins, but never below one
    // character and "..." nor so far that two different names read the same;
    // the count of "+N more" is never cut ("+N" where the words do not fit).
    // A panel inside the plot area, even within a margin of its far side,
    // stays as it is.
    const bool spreads = columns * column_w > std::int64_t{x1} - x0 - box.margin;
    if (spreads) {
        const std::int64_t text_room = (frame_hi - box.margin) - (frame_lo + box.margin) - column_width(0);
        std::size_t longest = 0;
        for (const LegendRow& row : box.rows) longest = std::max(longest, count_scalars(row.label));
        // The most characters whose width stays within the room (widths grow
        // with the count).
        std::size_t lo = 0, hi = std::max(longest, count_scalars(box.more_label));
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo + 1) / 2;
            if (chars_width(mid) <= text_room)
                lo = mid;
            else
                hi = mid - 1;
        }
        std::size_t keep = lo;
        if (longest > lo) {
            // distinct_chars keeps at least four characters, so every label
            // has a cut.
            keep = std::max(lo, distinct_chars(box.rows));
            for (LegendRow& row : box.rows) row.label = *fit_chars(row.label, static_cast<std::int64_t>(keep));
        }
        if (box.more > 0 && count_scalars(box.more_label) > keep) box.more_label = "+" + std::to_string(box.more);
        column_w = column_width(std::max(widest_row(), text_width_of(box.more_label)));
    }
    box.columns = clamp_i32(columns);
    box.column_rows = clamp_i32(column_rows);
    box.column_pitch = clamp_i32(column_w);
    const std::int64_t width = columns * column_w;

    std::int64_t left = plot.legend_corner == LegendCorner::TopLeft ? std::int64_t{x0} + box.margin
                                                                    : std::int64_t{x1} - box.margin - width;
    if (spreads) {
        // Kept inside the frame's margins, or inside the frame where those
        // are too close; wider than the frame, it starts at its left edge so
        // the names' beginnings show.
        const bool within_margins = width <= frame_hi - frame_lo - 2 * std::int64_t{box.margin};
        const std::int64_t lo = within_margins ? frame_lo + box.margin : frame_lo;
        const std::int64_t hi = within_margins ? frame_hi - box.margin : frame_hi;
        left = std::max(std::min(left, hi - width), lo);
    }
    box.x0 = clamp_i32(left);
    box.x1 = clamp_i32(left + width);
    box.y0 = clamp_i32(top);
    box.y1 = clamp_i32(std::int64_t{box.y0} + 2 * std::int64_t{box.pad_y} + h + (column_rows - 1) * box.pitch);
    return box;
}

}  // namespace

std::optional<LegendBox> legend_box(const Plot& plot, const LegendArea& area) {
    if (!plot.legend_visible) return std::nullopt;
    std::vector<LegendRow> rows = legend_rows(plot, area.frame_3d);
    if (rows.empty()) return std::nullopt;
    // A panel that even cut as far as names allow is wider than the frame
    // would lose the ends of its names past the frame's edge: it takes a
    // smaller text scale, down to 1, where its sizes shrink in proportion.
    const auto [frame_lo, frame_hi] = frame_columns(area);
    const std::int64_t span = frame_hi - frame_lo;
    for (std::int32_t s = area.scale;;) {
        LegendBox box = lay_out(plot, rows, area, s);
        const std::int64_t width = std::int64_t{box.x1} - box.x0;
        if (s <= 1 || width <= span) return box;
        // Widths grow about in proportion to the scale: a first guess, then
        // one step at a time.
        const auto guess = static_cast<std::int32_t>(
            static_cast<double>(s) * static_cast<double>(std::max<std::int64_t>(span, 0)) / static_cast<double>(width));
        s = std::clamp(guess, 1, s - 1);
    }
}

std::string more_text(std::size_t n) { return "+" + std::to_string(n) + " more"; }

std::optional<LegendBox> legend_box_3d(const Plot& plot, std::size_t w, std::size_t h) {
    const auto s = static_cast<std::int32_t>(text_scale_2d(h));
    // The frame is at least one pixel wide, whatever width it is asked for.
    const auto right = static_cast<std::int32_t>(std::clamp<std::size_t>(w, 1, INT32_MAX)) - 1;
    const auto bottom = static_cast<std::int32_t>(std::clamp<std::size_t>(h, 1, INT32_MAX)) - 1;
    return legend_box(plot, LegendArea{.x0 = 0, .x1 = right, .y0 = 0, .y1 = bottom, .scale = s, .frame_3d = true});
}

}  // namespace vexlor_core
