// A small stage for the filled 2D kinds: a 120 x 100 frame with the plot
// rectangle (10, 5)-(109, 94), the clip one pixel inside it, and a linear
// mapping x_px = 30 + 10 x, y_px = 80 - 5 y, so that data values land on
// known pixels. Series are drawn with the pass's own series step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core::fill2d_test {

constexpr Rgb INK{200, 10, 90};  // a trace colour no chrome uses
constexpr Rgb INK2{20, 180, 60};
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();

using Pixels = std::set<std::pair<int, int>>;

inline Pixels drawn_pixels(const Framebuffer& fb) {
    Pixels out;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x)
            if (fb.is_drawn(x, y)) out.insert({static_cast<int>(x), static_cast<int>(y)});
    return out;
}

inline Pixels pixels_of(const Framebuffer& fb, Rgb c) {
    Pixels out;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x)
            if (fb.is_drawn(x, y) && fb.pixel(x, y) == c) out.insert({static_cast<int>(x), static_cast<int>(y)});
    return out;
}

// The pixels of the inclusive rectangle, cut to `clip` when given.
inline Pixels rect(int x0, int y0, int x1, int y1, std::optional<ClipRect> clip = std::nullopt) {
    Pixels out;
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            if (clip && (x < clip->x0 || x > clip->x1 || y < clip->y0 || y > clip->y1)) continue;
            out.insert({x, y});
        }
    return out;
}

inline Pixels unite(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}

inline AxisMap linear_map() {
    AxisMap m;
    m.sx = 10.0;
    m.ox = 30.0;
    m.sy = -5.0;
    m.oy = 80.0;
    m.x_floor = -std::numeric_limits<double>::infinity();
    m.y_floor = -std::numeric_limits<double>::infinity();
    return m;
}

struct Stage {
    static constexpr ClipRect CLIP{11, 6, 108, 93};

    Plot plot;
    Layout2d layout;
    Framebuffer fb{120, 100};
    std::int32_t s = 1;
    bool windowed = false;
    bool use_meta = true;

    Stage() {
        layout.x0 = 10;
        layout.y0 = 5;
        layout.x1 = 109;
        layout.y1 = 94;
        layout.map = linear_map();
        fb.clip = CLIP;
    }

    // Draws trace h with the pass's own series step and the mapping of the
    // primary axis; bars take their stacks and slots from `bars` when given
    // (as in the pass), else on their own.
    void draw(std::size_t h, detail::BarPlanner* bars = nullptr) {
        detail::draw_series({plot, h, fb, layout, layout.map, s, windowed, use_meta ? &plot.meta[h] : nullptr, bars});
    }

    // Draws every shown trace in handle order, as the pass does.
    void draw_all() {
        detail::BarPlanner bars(plot);
        for (std::size_t h = 0; h < plot.traces.size(); ++h)
            if (plot.is_shown(h)) draw(h, &bars);
    }
};

}  // namespace vexlor_core::fill2d_test
