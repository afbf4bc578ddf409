// Small plots and viewer states for the state and input-handling tests: a
// fake terminal of 40 x 20 cells of 10 x 20 pixels (a 400 x 400 frame).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_term/policy.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor_tui::testing {

inline constexpr Rect AREA{0, 0, 40, 20};
inline constexpr std::uint16_t CELL_W = 10;
inline constexpr std::uint16_t CELL_H = 20;

inline vexlor_core::Plot two_lines() {
    vexlor_core::Plot p;
    std::vector<float> xs, a, b;
    for (int i = 0; i <= 100; ++i) {
        xs.push_back(static_cast<float>(i));
        a.push_back(static_cast<float>(i % 7));
        b.push_back(static_cast<float>(i % 5) + 10.0f);
    }
    p.add_line2d(xs, a, vexlor_core::Rgb{200, 80, 40}, 2.0f, std::string("alpha"), vexlor_core::YAxis::Y);
    p.add_line2d(xs, b, vexlor_core::Rgb{40, 80, 200}, 2.0f, std::string("beta"), vexlor_core::YAxis::Y);
    return p;
}

// A 2D graph of three nodes far apart: 0 -> 1 -> 2.
inline vexlor_core::Plot small_graph() {
    vexlor_core::Plot p;
    p.add_graph2d({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}}, {"a", "b", "c"},
                  {vexlor_core::Rgb{200, 0, 0}, vexlor_core::Rgb{0, 200, 0}, vexlor_core::Rgb{0, 0, 200}},
                  {{0, 1}, {1, 2}}, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return p;
}

inline vexlor_core::Plot scatter3d(std::size_t n) {
    vexlor_core::Plot p;
    std::vector<vexlor_core::P3> pts;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i);
        pts.push_back({t, t * 0.5f, -t});
    }
    p.add_scatter3d(std::move(pts), vexlor_core::Rgb{255, 255, 255}, 2.0f, std::nullopt);
    return p;
}

inline state::PlotStateOptions options(vexlor_term::RenderMode mode = vexlor_term::RenderMode::Placeholder) {
    state::PlotStateOptions o;
    o.mode = mode;
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{CELL_W, CELL_H};
    o.image_id = 9000;
    return o;
}

// A state over `plot` that has been drawn into AREA once (area set).
inline state::PlotState make_state(vexlor_core::Plot plot, state::PlotStateOptions o = options()) {
    state::PlotState s(std::move(plot), o);
    s.area = AREA;
    s.in_tmux = false;
    return s;
}

// The first cell of the area (row by row) whose centre pixel satisfies `pred`
// (px_w, px_h, x, y), as a terminal cell.
inline std::optional<std::pair<std::uint16_t, std::uint16_t>> find_cell(
    const state::PlotState& s, const std::function<bool(std::size_t, std::size_t, float, float)>& pred) {
    for (std::uint16_t r = 0; r < s.area.height; ++r) {
        for (std::uint16_t c = 0; c < s.area.width; ++c) {
            const auto g = vexlor_term::policy::pixel_geometry(s.area.width, s.area.height, s.cell_w, s.cell_h, c, r);
            if (pred(g.px_w, g.px_h, g.x, g.y))
                return std::pair<std::uint16_t, std::uint16_t>{static_cast<std::uint16_t>(s.area.x + c),
                                                               static_cast<std::uint16_t>(s.area.y + r)};
        }
    }
    return std::nullopt;
}

inline MouseEvent mouse(MouseKind kind, std::pair<std::uint16_t, std::uint16_t> cell,
                        KeyModifiers mods = KeyModifiers::None, MouseButton button = MouseButton::Left) {
    return MouseEvent{kind, button, cell.first, cell.second, mods};
}

inline KeyEvent key_char(char32_t c, KeyModifiers mods = KeyModifiers::None, KeyKind kind = KeyKind::Press) {
    return KeyEvent{KeyCode::character(c), mods, kind};
}

inline KeyEvent key_named(KeyCode::Kind k, KeyModifiers mods = KeyModifiers::None, KeyKind kind = KeyKind::Press) {
    return KeyEvent{KeyCode::named(k), mods, kind};
}

}  // namespace vexlor_tui::testing
