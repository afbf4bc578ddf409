// The rectangles of the bars of one series under the plot's bar mode, for
// every step that draws a whole series (the 2D pass, the range-slider
// overview).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "vexlor_core/plot.hpp"

namespace vexlor_core::detail {

// Plot::bar_geometry for every bar of one series, with identical results,
// with what does not depend on the bar worked out once: the series' slot
// among its family (group mode) and the sums of the earlier series' heights
// per position, added in the order the per-bar rescan adds them (stack
// mode). A series so costs its bars plus one pass over the earlier bars of
// its family, instead of one pass per bar.
class SeriesBars {
public:
    // Bar series `handle` of `plot` (it must name `bar`), half width w.
    SeriesBars(const Plot& plot, std::size_t handle, const Bar2d& bar, double w);

    // (position lo, position hi, value lo, value hi) in data units of a bar
    // with a finite position and height.
    std::array<double, 4> operator()(float position, double h) const;

private:
    struct Sums {
        double pos = 0.0;  // heights >= 0
        double neg = 0.0;  // heights < 0
    };
    // -0 and +0 are one position: they compare equal.
    static std::uint32_t key_of(float x) { return std::bit_cast<std::uint32_t>(x == 0.0f ? 0.0f : x); }
    static std::array<double, 4> assemble(double p0, double p1, double base, double h) {
        return {p0, p1, std::min(base, base + h), std::max(base, base + h)};
    }

    BarMode mode_;
    double w_;
    double slot_lo_ = 0.0, slot_hi_ = 0.0;
    std::unordered_map<std::uint32_t, Sums> sums_;
};

}  // namespace vexlor_core::detail
