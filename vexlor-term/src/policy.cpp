#include "vexlor_term/policy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexlor_term::policy {

namespace {

std::uint32_t at_least_one(std::uint16_t v) { return std::max<std::uint32_t>(v, 1); }

// round(cells x cell x scale) half away from zero as a size of at least 1.
// The cell product is exact (below 2^32), so only the scaling rounds.
std::size_t scaled_side(std::uint16_t cells, std::uint16_t cell, double scale) {
    const std::uint64_t full = std::uint64_t{cells} * at_least_one(cell);
    const double v = std::round(static_cast<double>(full) * scale);
    constexpr double LIMIT = static_cast<double>(std::numeric_limits<std::size_t>::max());
    if (!(v >= 1.0)) return 1;  // also NaN
    if (v >= LIMIT) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(v);
}

}  // namespace

PixelGeometry pixel_geometry(std::uint16_t cols, std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h,
                             std::uint16_t col, std::uint16_t row) {
    const std::uint32_t cw = at_least_one(cell_w);
    const std::uint32_t ch = at_least_one(cell_h);
    PixelGeometry g;
    g.px_w = std::size_t{cols} * cw;
    g.px_h = std::size_t{rows} * ch;
    g.x = (static_cast<float>(col) + 0.5f) * static_cast<float>(cw);
    g.y = (static_cast<float>(row) + 0.5f) * static_cast<float>(ch);
    g.cell_h = static_cast<float>(ch);
    return g;
}

ScaledDims scaled_dims(std::uint16_t cols, std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h,
                       double scale) {
    // A NaN scale would size and draw nothing useful; draw at full size.
    const double s = std::isnan(scale) ? MAX_SCALE : std::clamp(scale, MIN_SCALE, MAX_SCALE);
    return {scaled_side(cols, cell_w, s), scaled_side(rows, cell_h, s), s};
}

}  // namespace vexlor_term::policy
