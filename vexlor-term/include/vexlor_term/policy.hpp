// Sizes in frame pixels: the full-resolution frame and the pointer's pixel
// for a pointer cell, and the pixel size of a frame drawn at a reduced scale.
// A cell size of 0 counts as 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexlor_term::policy {

// The full-resolution frame of an image area and a pointer inside it.
struct PixelGeometry {
    std::size_t px_w = 0;  // cols x cell width
    std::size_t px_h = 0;  // rows x cell height
    float x = 0.0f;        // pointer x in frame pixels (centre of its cell)
    float y = 0.0f;        // pointer y in frame pixels
    float cell_h = 1.0f;   // cell height in pixels, at least 1
};

// Geometry of a cols x rows image area with the pointer at cell (col, row),
// counted from the area's top-left cell.
PixelGeometry pixel_geometry(std::uint16_t cols, std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h,
                             std::uint16_t col, std::uint16_t row);

// The resolution range of a rendered frame relative to full size.
inline constexpr double MIN_SCALE = 0.05;
inline constexpr double MAX_SCALE = 1.0;

// A frame size and the scale it is drawn at.
struct ScaledDims {
    std::size_t w = 1;
    std::size_t h = 1;
    double scale = 1.0;
};

// The frame for cols x rows cells at `scale`: the scale clamped to [0.05, 1]
// (NaN counts as 1), then each side max(1, round(cell size x cells x scale)),
// halves away from zero, saturating. At scale 1 exactly cols x cell_w by
// rows x cell_h.
ScaledDims scaled_dims(std::uint16_t cols, std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h,
                       double scale);

}  // namespace vexlor_term::policy
