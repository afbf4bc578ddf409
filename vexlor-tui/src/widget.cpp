/*
 * Draws the plot widget into a cell buffer. `render` stores the area on the state first. It then
 * writes a centred notice when graphics are unsupported. Otherwise it asks the state for a frame
 * of the area's size. A placeholder frame becomes one-column symbol cells with the overlay text
 * drawn over them, and a direct frame gets only the overlay. In both cases the frame's escape is
 * attached last, as a column-free raw prefix on the area's top-left cell.
 */
#include "vexlor_tui/widget.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "vexlor_core/utf8.hpp"

namespace vexlor_tui::widget {

namespace {

using vexlor_term::compose::FrameOutput;

struct NoticeLine {
    std::string_view text;
    Modifier modifiers;
};

// Exactly four rows, matching the fixed count `render_notice` loops over; the empty second entry
// leaves a blank row between the headline and the details.
constexpr NoticeLine NOTICE[4] = {
    {"Plotting requires a terminal that supports the Kitty graphics protocol.", Modifier::Bold},
    {"", Modifier::None},
    {"Supported terminals include Kitty, Ghostty, iTerm2 (3.5+), WezTerm, and Konsole.", Modifier::None},
    {"If yours does support it, force a path with VEXLOR_RENDER=placeholder|direct.", Modifier::Dim},
};

// Copies the frame's rows of symbols into the buffer, clipped to the area's width and height.
// Positions above 65535 can't become 16-bit buffer coordinates, and cells the buffer lacks come
// back null, so both are skipped.
void draw_placeholder(const FrameOutput::Placeholder& p, Rect area, Buffer& buffer) {
    const std::size_t rows = std::min<std::size_t>(p.cells.size(), area.height);
    for (std::size_t r = 0; r < rows; ++r) {
        const auto& row = p.cells[r];
        const std::size_t cols = std::min<std::size_t>(row.size(), area.width);
        for (std::size_t c = 0; c < cols; ++c) {
            const std::size_t x = area.x + c;
            const std::size_t y = area.y + r;
            if (x > 65535 || y > 65535) continue;
            Cell* cell = buffer.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
            if (!cell) continue;
            cell->set_symbol(row[c], 1);  // U+10EEEE and combining diacritics: one column
            cell->fg = p.color;
        }
    }
}

}  // namespace

// The area is stored before any early return, so even a zero-sized or notice render leaves the
// state holding the latest geometry.
void PlotWidget::render(Rect area, Buffer& buffer, state::PlotState& state) const {
    state.area = area;
    if (area.width == 0 || area.height == 0) return;
    if (state.mode == vexlor_term::RenderMode::Unsupported) {
        render_notice(area, buffer);
        return;
    }
    state.ensure_frame(area.width, area.height);
    if (!state.frame) return;
    if (const auto* p = std::get_if<FrameOutput::Placeholder>(&state.frame->kind)) {
        draw_placeholder(*p, area, buffer);
        // The overlay goes after the placeholder cells so its text replaces them where they
        // overlap.
        splice_overlay(state.overlay, area, buffer);
        embed_transmit(p->transmit, area.x, area.y, buffer);
    } else if (const auto* d = std::get_if<FrameOutput::Direct>(&state.frame->kind)) {
        splice_overlay(state.overlay, area, buffer);
        embed_transmit(d->escape, area.x, area.y, buffer);
    } else {
        render_notice(area, buffer);
    }
}

// Centres the block vertically and each line horizontally, counting Unicode scalars rather than
// display columns. With height 10, spare_rows is 6 and the block starts at area.y + 3. With width
// 80 and a 72-scalar line, x is area.x + 4. Rows at or below the area's bottom are dropped.
void render_notice(Rect area, Buffer& buffer) {
    const int spare_rows = std::max(int{area.height} - 4, 0);
    const unsigned top = area.y + static_cast<unsigned>(spare_rows / 2);
    const unsigned bottom = std::min(unsigned{area.y} + area.height, 65535u);
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned row = std::min(top + i, 65535u);
        if (row >= bottom) break;
        const NoticeLine& line = NOTICE[i];
        const int n = static_cast<int>(vexlor_core::count_scalars(line.text));
        const int spare_cols = std::max(int{area.width} - n, 0);
        const auto x = static_cast<std::uint16_t>(area.x + spare_cols / 2);
        buffer.set_stringn(x, static_cast<std::uint16_t>(row), line.text, area.width, Style{{}, {}, line.modifiers});
    }
}

void embed_transmit(std::string_view escape, std::uint16_t x, std::uint16_t y, Buffer& buffer) {
    if (Cell* cell = buffer.cell(x, y)) cell->prefix_raw(escape);
}

// Draws spans in (row, col) order. The stable sort keeps input order for spans at the same
// position, so the earlier one wins. A span starting before the end of the previous span on its
// row is skipped whole. For example, with "abc" at column 0, next_free becomes 3, so a span at
// column 2 is dropped and one at column 3 is drawn.
void splice_overlay(std::span<const state::OverlaySpan> spans, Rect area, Buffer& buffer) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(spans[a].row, spans[a].col) < std::pair(spans[b].row, spans[b].col);
    });
    // Empty until the first span is drawn, so that span is never treated as an overlap.
    std::optional<std::uint16_t> last_row;
    unsigned next_free = 0;  // column just after the span drawn last, relative to area.x
    for (std::size_t i : order) {
        const state::OverlaySpan& span = spans[i];
        if (span.row >= area.height || span.col >= area.width || span.text.empty()) continue;
        if (last_row == span.row && span.col < next_free) continue;
        const unsigned x = unsigned{area.x} + span.col;
        const unsigned y = unsigned{area.y} + span.row;
        if (x > 65535 || y > 65535) continue;  // past the last addressable cell
        // Width is capped at the columns left after span.col, so text stays inside the area;
        // end.first is the buffer column after the last cell written.
        const auto end = buffer.set_stringn(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), span.text,
                                            area.width - span.col, span.style);
        last_row = span.row;
        next_free = end.first - unsigned{area.x};
    }
}

}  // namespace vexlor_tui::widget
