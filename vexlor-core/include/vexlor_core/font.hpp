// Text drawing: the quadratic outline font at any pixel size and the 5 x 7
// bitmap face at the smallest text scale, written straight into a
// Framebuffer. Both faces are monospaced on one grid: a text of n characters
// (Unicode scalar values, not bytes) at text scale s is 6 x max(s, 1) x n
// pixels long, so callers measure labels without asking the font.
//
// Text is UTF-8; each malformed sequence counts as one character that draws
// nothing. Characters without a glyph draw nothing but keep their advance.
// Pixels follow the framebuffer's write rule (frame, clip rectangle, depth).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"

namespace vexlor_core::font {

// One straight segment of a flattened outline, in frame pixels.
struct Edge {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The 5 x 7 bitmap face for U+0020..U+007E: five column bytes per character,
// left to right; bit k (0-6) is row k from the top, bit 7 is clear. Row 6 is
// the baseline.
extern const std::array<std::array<std::uint8_t, 5>, 95> BITMAP_5X7;
// The same characters' rows under the baseline, drawn with them: bit k (0-1)
// of a column byte is row 7 + k. Only the descenders of g, j, p, q and y ink
// them; a line of text leaves those rows free.
extern const std::array<std::array<std::uint8_t, 5>, 95> BITMAP_DESCENDERS;

// Outline text at `size` pixels per 800 font units (the cap height); the pen
// advances 0.875 x size per character.
// Upright: (x, y) is the top-left of the first cell, the baseline is y + size.
// Rotated a quarter turn counter-clockwise (reads bottom to top): (x, y) is
// the bottom-left corner, the baseline is the column x + size.
// With `blend` (the colour under the text) edge pixels are mixed from blend
// to color by coverage; without it a pixel is written in `color` when at
// least half covered. A non-finite size draws nothing.
void draw(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, float size, float depth, Rgb color,
          std::optional<Rgb> blend, bool rotated);

// Horizontal text at a text scale, (x, y) the top-left: scale >= 2 uses the
// outline font at size 6 x scale x 800 / 700 (advance exactly 6 x scale);
// scale <= 1 uses the bitmap face, 6 pixels per character, rows y..y+6 (the
// descenders of g, j, p, q and y reach rows y+7 and y+8).
void draw_text(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale, float depth,
               Rgb color);

// The same text rotated to read bottom to top, (x, y) the bottom-left corner;
// at scale <= 1 the bitmap face occupies columns x..x+6 (descenders x+7 and
// x+8).
void draw_text_rot90(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale,
                     float depth, Rgb color);

// Fills one glyph's closed edge list: 4 sub-scanlines per pixel row,
// non-zero winding, horizontal coverage per column; pixels written as
// `draw` describes. No edges, or a non-finite bounding box minimum: nothing.
void fill(Framebuffer& fb, std::span<const Edge> edges, float depth, Rgb color, std::optional<Rgb> blend);

namespace detail {

// Appends the edges of glyph `glyph` (a glyph number) placed with pen origin
// (ox, oy) and k pixels per font unit, upright or rotated.
void flatten_glyph(std::size_t glyph, float ox, float oy, float k, bool rotated, std::vector<Edge>& out);

// The plain scanline fill that `fill` must match pixel for pixel: every edge
// tested on every sub-scanline, the whole bounding box walked.
void fill_reference(Framebuffer& fb, std::span<const Edge> edges, float depth, Rgb color, std::optional<Rgb> blend);

}  // namespace detail

// Text scale of a frame h pixels high (2D charts and the 3D legend):
// round(h / 240) in f32, clamped to 1..4.
std::uint32_t text_scale_2d(std::size_t h);

}  // namespace vexlor_core::font

namespace vexlor_core {
using font::text_scale_2d;
}  // namespace vexlor_core
