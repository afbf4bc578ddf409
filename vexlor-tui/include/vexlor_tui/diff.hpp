// The redraw: which cells changed between two buffers, and the bytes that
// bring a screen showing the first buffer to the second (cursor moves,
// 24-bit colours, bold and dim, symbols).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexlor_tui/buffer.hpp"

namespace vexlor_tui {

// One cell to write at screen cell (x, y); `cell` points into the new buffer.
struct CellUpdate {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    const Cell* cell = nullptr;
};

// The cells of `next` that must be written to turn a screen showing `prev`
// into `next`, in row-major order: those that differ, those whose left
// neighbour was or became wide, and none hidden under the right half of a
// wide character. Buffers of different areas give every cell of `next`.
std::vector<CellUpdate> diff(const Buffer& prev, const Buffer& next);

// Every visible cell of `next`: the full redraw that diff() must match.
std::vector<CellUpdate> full_redraw(const Buffer& next);

// Appends to `out` the bytes that write `updates` in order: a cursor move
// where the cursor is not already at the cell, a style change where it
// differs from the last written, the symbol (an empty one as a space), and a
// style reset at the end when a style was set. Writes nothing for no update.
void encode_updates(std::span<const CellUpdate> updates, std::string& out);

}  // namespace vexlor_tui
