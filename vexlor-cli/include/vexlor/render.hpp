// The still frame: one chart shown once as an image on standard output,
// placed like a block of text so that the cursor ends below it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vexlor/io_error.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/compose.hpp"
#include "vexlor_term/detect.hpp"

namespace vexlor::render {

// The cell region of a still frame.
struct Cells {
    std::uint16_t cols = 80;
    std::uint16_t rows = 22;
    friend constexpr bool operator==(Cells, Cells) = default;
};

// The region for the -w/-h options and the terminal's size (cols, rows), if
// known: the given width (0 taken as 1) or the terminal's columns; the given
// height (at least 1) or the terminal's rows minus 2, at least 8. Without a
// terminal size the defaults are 80 x 22.
Cells still_cells(std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                  std::optional<Cells> terminal);

// Most cells a frame sized from the terminal's report spans, whatever the
// cell size: more than any real terminal has (an 8K screen at a 4x8-pixel
// font is 1920x540 cells), so that a window reported as huge costs bounded
// memory (frame, placeholder cells, the viewer's cell buffers).
inline constexpr std::uint16_t MAX_TERMINAL_COLS = 2048;
inline constexpr std::uint16_t MAX_TERMINAL_ROWS = 1024;

// `cells` made to fit the frame limit (vexlor::frame_fits) at cell_w x
// cell_h pixels per cell and the MAX_TERMINAL_* counts, by shrinking only the
// free dimensions (those taken from the terminal's size; both shrink in
// proportion when both are free), never below 1. A larger terminal shows the
// chart in its top-left part. Dimensions that are not free stay as given.
Cells fit_frame_limit(Cells cells, std::uint16_t cell_w, std::uint16_t cell_h, bool cols_free = true,
                      bool rows_free = true);

// `cell` when one cell fits the frame limit, else scaled down in proportion
// until it does: a terminal that reports a window of few cells but very many
// pixels must not make a single cell larger than any frame may be.
vexlor_term::detect::CellPx fit_cell_limit(vexlor_term::detect::CellPx cell);

// The terminal's size in cells from the window-size query (the controlling
// terminal, else standard output); none when neither answers with a non-zero size.
std::optional<Cells> terminal_cells();

// The bytes of a composed frame that is `rows` cells high. Direct: `rows`
// line feeds, cursor up `rows`, the escape, cursor down `rows`. Placeholder:
// the transmit escape, then per row the id colour, the row's cells, the
// colour reset and a line feed. Unsupported is a fatal internal error.
std::string still_bytes(const vexlor_term::compose::FrameOutput& frame, std::uint16_t rows);

// Renders `plot` once for the placeholder or direct path at the -w/-h size
// (or the terminal's, fitted to the frame limit), under the next image id of
// this process and without deleting any image first (charts printed before
// stay), and writes it to standard output in one locked write, then
// flushes. A failed write (a closed pipe, ...) is returned, never raised as
// a signal.
std::expected<void, IoError> render_static(const vexlor_core::Plot& plot, vexlor_term::RenderMode mode,
                                           std::optional<std::uint16_t> width, std::optional<std::uint16_t> height);

}  // namespace vexlor::render
