// The outline font's three tables. Font units: y grows upward from the
// baseline (y = 0), the cap height is 800 units ('H' spans y 0..800) and every
// glyph advances 700 units; outlines stay within x 23..677 and y -216..920.
//
// Glyph numbers: 0-94 are U+0020..U+007E (code point - 32), then 95 U+2013 en
// dash, 96 U+00B7 middle dot, 97 U+00D7 multiplication sign, 98 U+2212 minus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlor_core::glyphs {

inline constexpr std::size_t GLYPH_COUNT = 99;

// One glyph: where its points and contour ends start, and how many contours
// it has (0 for the space).
struct Glyph {
    std::uint16_t first_point = 0;    // index into POINTS
    std::uint16_t first_contour = 0;  // index into CONTOUR_ENDS
    std::uint8_t contours = 0;
};

// One outline point in font units; on_curve 1 lies on the outline, 0 is a
// quadratic control point (two control points in a row imply the on-curve
// point halfway between them).
struct GlyphPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t on_curve = 0;
};

// Indexed by glyph number.
extern const std::array<Glyph, GLYPH_COUNT> GLYPHS;

// Per contour, the end (exclusive) of its points counted from its glyph's
// first point; a glyph's last entry is its point count.
extern const std::span<const std::uint16_t> CONTOUR_ENDS;

// Every glyph's points, glyph after glyph and contour after contour.
extern const std::span<const GlyphPoint> POINTS;

// Glyph number of a code point, or -1 when the outline font has none.
constexpr int glyph_number(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c) - 0x20;
    switch (c) {
        case 0x2013:
            return 95;
        case 0x00B7:
            return 96;
        case 0x00D7:
            return 97;
        case 0x2212:
            return 98;
        default:
            return -1;
    }
}

}  // namespace vexlor_core::glyphs
