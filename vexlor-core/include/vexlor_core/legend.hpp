// The legend's rows and geometry: a rounded panel in a top corner of the plot
// area listing one row per named series (or per host-declared entry), each a
// swatch in the series' colour followed by its name. legend_box and
// legend_box_3d (layout2d.hpp) lay it out; drawing (draw_legend) and the hit
// tests (legend_hit, legend_row_at) start from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// One legend row. `label` borrows from the plot and is valid only while the
// plot is alive and unchanged.
struct LegendRow {
    std::string_view label;
    std::size_t index = 0;  // position in legend_entries, or the trace handle
    Rgb color;              // swatch colour
    Swatch swatch = Swatch::Square;
    std::optional<Rgb> border;  // ring around Disc and Star swatches
    bool active = true;         // false draws the row faded (muted or hidden entry)
};

// The laid-out legend in frame pixels. With h = 7s the row height, the
// integer sizes are rounded f32 products, each at least 1.
struct LegendBox {
    std::vector<LegendRow> rows;
    std::int32_t pad_x = 1;   // round(1.2h): inner left/right padding and the gap below the plot's top edge
    std::int32_t pad_y = 1;   // round(0.6h): padding above the first and below the last row
    std::int32_t swatch = 1;  // round(0.75h): swatch size; text starts 2 x swatch right of the swatch's left edge
    std::int32_t pitch = 1;   // round(1.75h): distance between row tops
    std::int32_t margin = 1;  // round(1.5h): distance between the panel and the plot's side
    float radius = 0.0f;      // 0.42h: corner radius
    float border = 0.0f;      // s: border width
    float font_size = 0.0f;   // h - 0.5s: outline font size of the row texts
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // panel rectangle, bounds inclusive
};

}  // namespace vexlor_core
