// The plot widget: draws a viewer state into the cell buffer. The image
// never passes through the buffer as pixels: the escape that transmits (and
// on the direct path places) it rides in front of the top-left cell's
// symbol, so it reaches the terminal exactly when that cell is written, and
// on the placeholder path every cell carries its placeholder characters.
// Overlay text goes over the image's cells.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vexlor_tui/buffer.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor_tui::widget {

class PlotWidget {
public:
    // Stores `area` as the state's area (the input handling reads pointer
    // cells against it), then draws: nothing for an empty area, the notice on
    // the unsupported path, else the frame (composed only when the state's
    // key changed), the overlay and the escape.
    void render(Rect area, Buffer& buffer, state::PlotState& state) const;
};

// The four-line notice shown when the terminal cannot show Kitty graphics,
// centred in `area`; lines below the area are dropped, long lines cut.
void render_notice(Rect area, Buffer& buffer);

// Puts `escape` in front of the symbol of cell (x, y), which keeps its
// width: the bytes take no column. Nothing when (x, y) is outside the buffer.
void embed_transmit(std::string_view escape, std::uint16_t x, std::uint16_t y, Buffer& buffer);

// Writes the overlay spans over `area`, in (row, col) order (stable): spans
// outside the area, empty spans and spans that would start inside the span
// written just before them on the same row are skipped; each is cut at the
// area's right edge.
void splice_overlay(std::span<const state::OverlaySpan> spans, Rect area, Buffer& buffer);

}  // namespace vexlor_tui::widget
