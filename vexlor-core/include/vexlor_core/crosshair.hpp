// The crosshair readout of a 2D frame, the last step of the 2D pass
// (draw_crosshair, draw2d.hpp): at the plot's hover2d pixel it snaps to
// the nearest sample x, draws a vertical guide, a marker on every series
// sampled there, and a panel with a header ("x  12.5") and one row per series
// (swatch, name, value). The panel goes beside the guide where it covers as
// little as possible of the legend and the host's keep-out boxes.
//
// All coordinates are frame pixels, rectangles inclusive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"

namespace vexlor_core {

class Plot;
struct Layout2d;
struct FrameGeometry;

// An inclusive pixel rectangle.
struct PixelRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One readout row: label, value text, swatch colour, the value used for
// ordering and the marker (a value on the series' y axis, not an offset),
// the series' y axis and its trace handle.
struct ReadoutRow {
    std::string label;
    std::string value_text;
    Rgb color;
    double value = 0.0;
    YAxis axis = YAxis::Y;
    std::size_t handle = 0;
};

// A marker drawn on the guide: its pixel y and the series colour.
struct ReadoutMarker {
    std::int32_t y = 0;
    Rgb color;
};

// What the readout shows at the plot's hover position: the guide's pixel x,
// the header text, the rows in display order, before which rows a group rule
// is drawn (ascending row indices, at most two), and the markers that fall
// inside the plot rectangle (in trace order).
struct Readout {
    std::int32_t gx = 0;
    double snapped = 0.0;  // the x value of the sample the guide snapped to
    std::string header;    // x_name, two spaces and x_text
    std::string x_name;    // the header's name: the readout's x label, the x title or "x" (also for a name without ink)
    std::string x_text;    // the snapped x as the header shows it
    std::vector<ReadoutRow> rows;
    std::vector<std::size_t> rules_before;
    std::vector<ReadoutMarker> markers;
};

// The sample x nearest to the value x among the shown 2D series (scatter,
// line, band, heatmap columns, vertical bars, histogram bin centres) inside
// the x window; the first of equally near samples wins. None for a NaN x or
// when no sample qualifies. The result is the value the sample's stored
// offset stands for (with its series' origin).
std::optional<double> hover2d_snap(const Plot& plot, double x);

// Builds the readout for the layout's frame: none when hover2d is unset, no
// sample is near it, or the snapped x falls outside the plot rectangle. The
// result may have no rows (the guide alone is drawn then). Row labels are
// the series' names made readable as the legend makes them (readable_names,
// text_fit.hpp).
std::optional<Readout> crosshair_readout(const Plot& plot, const Layout2d& layout);

// The readout's panel as it is drawn: its text scale, the texts fitted to
// the plot rectangle and its place.
struct ReadoutPanel {
    std::int32_t scale = 1;          // text scale t of the panel's sizes and texts
    bool tight = false;              // as much padding beside the texts as above them (a narrow plot rectangle)
    std::string header;              // "name  value", the name shortened where needed
    std::vector<std::string> texts;  // the rows shown, aligned (align_readout_rows), names shortened where needed
    std::size_t more = 0;            // rows not shown, counted in a last row
    std::string more_text;           // "+N more", or "+N" where the words do not fit; empty when more = 0
    std::int32_t x = 0, y = 0;       // top-left corner; the panel covers x..x + pw, y..y + ph
    std::int32_t pw = 0, ph = 0;
};

// Fits the panel of `readout` (rows not empty) into the plot rectangle of
// the frame `geom` describes, clear of its legend and the plot's keep-out
// boxes as far as readout_slot can: whole texts at the layout's text scale,
// else whole at a smaller one (down to smallest_name_scale), else with the
// series' names shortened apart (shorten_apart, text_fit.hpp) and the
// header's name cut, at the largest scale where every value then shows
// whole; in the narrowest rectangles, at scale 1 with tight paddings, the
// names shortened or else each the series' number "#N" (the header its
// value alone). A panel that cannot fit even so (values wider than the
// plot rectangle) keeps its values whole and stays inside the frame. Rows
// that do not fit the height end in "+N more" (fit_readout_rows). None when
// not even the header and that row fit the height at text scale 1.
std::optional<ReadoutPanel> readout_panel(const Plot& plot, const FrameGeometry& geom, const Readout& readout);

// The row texts: every label padded with spaces on the right to the longest
// label's character count, then two spaces and the value text.
std::vector<std::string> align_readout_rows(std::span<const ReadoutRow> rows);

// How many readout rows a panel shows in a plot rectangle `room` pixels high
// (y1 - y0) at text scale s: every row (more = 0) when the panel fits; else
// the first `shown` rows that fit with a last row "+N more" (more = N). The
// group rules in `rules_before` (ascending row indices) count only before
// rows that are shown. None when not even the header and that last row fit.
struct ReadoutFit {
    std::size_t shown = 0;
    std::size_t more = 0;
};
std::optional<ReadoutFit> fit_readout_rows(std::size_t rows, std::span<const std::size_t> rules_before, std::int32_t s,
                                           std::int64_t room);

// Top-left corner of a pw x ph panel (covering x .. x + pw, y .. y + ph) next
// to the guide at gx: of the four places right/left of the guide (gap
// `margin`) at top/bottom of the plot rectangle, the one with the fewest
// pixels outside the rectangle, then the least overlap with the obstacles;
// earlier candidate on a tie. Top comes first unless the mean of
// `marker_ys` lies in the upper half. The winner is clamped into the
// rectangle (top-left corner x0 + 1, y0 when the panel is too large).
std::pair<std::int32_t, std::int32_t> readout_slot(const PixelRect& plot_rect, std::span<const PixelRect> obstacles,
                                                   std::int32_t gx, std::int32_t pw, std::int32_t ph,
                                                   std::int32_t margin, std::span<const std::int32_t> marker_ys);

}  // namespace vexlor_core
