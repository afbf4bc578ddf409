// The legend's rows and geometry: a rounded panel in a top corner of the plot
// area listing one row per named series (or per host-declared entry), each a
// swatch in the series' colour followed by its name. legend_box and
// legend_box_3d (layout2d.hpp) lay it out; drawing (draw_legend) and the hit
// tests (legend_hit, legend_row_at) start from it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// One legend row.
struct LegendRow {
    std::string label;      // the text drawn: the readable name, shortened with "..." where the room is too narrow
    std::size_t index = 0;  // position in legend_entries, or the trace handle
    Rgb color;              // swatch colour
    Swatch swatch = Swatch::Square;
    std::optional<Rgb> border;  // ring around Disc and Star swatches
    bool active = true;         // false draws the row faded (muted or hidden entry)
};

// The laid-out legend in frame pixels. With h = 7s the row height, the
// integer sizes are rounded f32 products, each at least 1.
//
// The rows fill columns top to bottom, left to right: row i lies in column
// i / column_rows at position i % column_rows. A legend whose rows fit the
// plot area's height has one column; one that does not spreads over as many
// columns as the width holds, and where even those cannot take every row,
// the cell after the last row shown reads "+N more" (`more` = N).
//
// A legend with rows is always laid out, inside its plot area. One too wide
// for it is laid out at a smaller text scale where its names then fit whole
// (down to smallest_name_scale of the area's), else with tighter paddings
// and its names shortened apart to the room (shorten_apart, text_fit.hpp),
// "+N more" to "+N" where the words do not fit; a row never reads blank,
// two different names never read the same, and the count is never cut.
//
// Row i's band runs from cell_top(i) for `pitch` pixels; it is what a click
// hits (the panel's padding above the first row and below the last belong
// to them). Its text starts text_dy below the band's top: at the top in a
// still frame, centred where the rows lie on the viewer's cell grid.
struct LegendBox {
    std::vector<LegendRow> rows;
    std::int32_t scale = 1;   // text scale s the sizes come from: the area's, or less where the names need it
    std::int32_t pad_x = 1;   // round(1.2h): inner left/right padding and the gap below the plot's top edge
    std::int32_t pad_y = 1;   // round(0.6h): padding above the first and below the last row
    std::int32_t swatch = 1;  // round(0.75h): swatch size; text starts 2 x swatch right of the swatch's left edge
    std::int32_t pitch = 1;   // round(1.75h): distance between row tops (a whole number of grid rows on a grid)
    std::int32_t margin = 1;  // round(1.5h): distance between the panel and the plot's side
    float radius = 0.0f;      // 0.42h: corner radius
    float border = 0.0f;      // s: border width
    float font_size = 0.0f;   // h - 0.5s: outline font size of the row texts
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // panel rectangle, bounds inclusive
    std::int32_t row_top = 0;                     // top of the first row's band: y0 + pad_y off the grid
    std::int32_t text_dy = 0;                     // a row's text top below its band's top
    std::int32_t columns = 1;                     // columns of rows
    std::int32_t column_rows = 0;                 // rows of the tallest column
    std::int32_t column_pitch = 0;                // distance between column left edges: one column's width
    std::size_t more = 0;                         // rows not shown (0: every row is)
    std::string more_label;                       // "+N more", or "+N" in a narrow frame; empty when more = 0

    // Left edge of the cell of row i (its column's left edge) and the top of
    // its band.
    std::int64_t cell_left(std::size_t i) const {
        return std::int64_t{x0} + std::int64_t{column_pitch} * static_cast<std::int64_t>(i / column_stride());
    }
    std::int64_t cell_top(std::size_t i) const {
        return std::int64_t{row_top} + std::int64_t{pitch} * static_cast<std::int64_t>(i % column_stride());
    }

private:
    std::size_t column_stride() const { return static_cast<std::size_t>(std::max(column_rows, 1)); }
};

// The text of the last cell of a legend that cannot show every row: "+N more".
std::string more_text(std::size_t n);

}  // namespace vexlor_core
