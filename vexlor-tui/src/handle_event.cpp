// The viewer's input handling: keys and mouse events become view operations
// on the owned plot, and the changes the event hook may react to.
#include <algorithm>
#include <type_traits>

#include "state_detail.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor_tui::state {

namespace {

using vexlor_core::Element;
using vexlor_core::SliderPart;

constexpr double ARROW_ROTATION = 0.1;   // radians of yaw or pitch per arrow key
constexpr double SHIFT_ARROW_CELLS = 2;  // cells of camera pan per Shift+arrow
constexpr double ZOOM_IN = 1.1;          // "+", "=" and wheel up
constexpr double ZOOM_OUT = 0.9;         // "-" and wheel down
constexpr double WINDOW_STEP = 0.1;      // of the window's span, per "[" or "]"
constexpr float EDGE_RADIUS = 0.75f;     // of a cell height; nodes take a whole one

double px_per_cell(std::uint16_t cell) { return static_cast<double>(std::max<std::uint16_t>(cell, 1)); }

// The drag calibration: pointer units are cells.
vexlor_core::DragScales drag_scales(const PlotState& s) {
    return vexlor_core::DragScales{0.03, px_per_cell(s.cell_w), px_per_cell(s.cell_h), 0.15};
}

}  // namespace

// The steps of handle_event. A friend of PlotState: a step changes the plot
// directly and counts a change only when something that shows changed.
struct InputHandling {
    static std::optional<PlotEvent> key(PlotState& s, const KeyEvent& k);
    static std::optional<PlotEvent> left_down(PlotState& s, const MouseEvent& m);
    static std::optional<PlotEvent> left_drag(PlotState& s, const MouseEvent& m);
    static std::optional<PlotEvent> left_up(PlotState& s, const MouseEvent& m);
    static std::optional<PlotEvent> motion(PlotState& s, const MouseEvent& m);
};

std::optional<PlotEvent> InputHandling::key(PlotState& s, const KeyEvent& k) {
    if (k.kind == KeyKind::Release) return std::nullopt;
    const bool shift = has_modifier(k.modifiers, KeyModifiers::Shift);
    const double pan_x = SHIFT_ARROW_CELLS * px_per_cell(s.cell_w);
    const double pan_y = SHIFT_ARROW_CELLS * px_per_cell(s.cell_h);
    vexlor_core::Camera& cam = s.plot_.camera;
    const vexlor_core::Camera before = cam;
    // Camera keys change the camera, and count only what the frame shows of it.
    const auto camera_moved = [&] {
        s.count(s.camera_change(before));
        return std::nullopt;
    };
    switch (k.code.kind) {
        case KeyCode::Kind::Left:
            if (shift) {
                cam.pan_x -= pan_x;
            } else {
                cam.rotate(ARROW_ROTATION, 0.0);
            }
            return camera_moved();
        case KeyCode::Kind::Right:
            if (shift) {
                cam.pan_x += pan_x;
            } else {
                cam.rotate(-ARROW_ROTATION, 0.0);
            }
            return camera_moved();
        case KeyCode::Kind::Up:
            if (shift) {
                cam.pan_y -= pan_y;
            } else {
                cam.rotate(0.0, ARROW_ROTATION);
            }
            return camera_moved();
        case KeyCode::Kind::Down:
            if (shift) {
                cam.pan_y += pan_y;
            } else {
                cam.rotate(0.0, -ARROW_ROTATION);
            }
            return camera_moved();
        case KeyCode::Kind::Char:
            break;
        default:
            return std::nullopt;
    }
    switch (k.code.ch) {
        case U'+':
        case U'=':
            cam.zoom_by(ZOOM_IN);
            return camera_moved();
        case U'-':
            cam.zoom_by(ZOOM_OUT);
            return camera_moved();
        case U'[':
        case U']': {
            if (!s.plot().x_window) return std::nullopt;
            const double frac = k.code.ch == U'[' ? -WINDOW_STEP : WINDOW_STEP;
            if (!vexlor_core::shift_x_window(s.plot_, frac)) return std::nullopt;
            s.count(PlotState::Change::Chart);
            return PlotEvent{PlotEvent::XWindowChanged::of(s.plot())};
        }
        case U'r': {
            cam = vexlor_core::Camera{};
            const bool had_window = s.plot_.x_window.has_value();
            s.plot_.x_window.reset();
            if (had_window) {
                s.count(PlotState::Change::Chart);
                return PlotEvent{PlotEvent::XWindowChanged{std::nullopt}};
            }
            return camera_moved();
        }
        default:
            return std::nullopt;
    }
}

std::optional<PlotEvent> InputHandling::left_down(PlotState& s, const MouseEvent& m) {
    const detail::Pointer p = detail::pointer_at(s, m.column, m.row);
    if (!p.inside) return std::nullopt;
    const auto& g = p.geometry;
    vexlor_core::Plot& plot = s.plot_;

    if (const auto trace = vexlor_core::legend_hit(plot, s.geometry(g.px_w, g.px_h), g.x, g.y)) {
        const auto was_muted = plot.toggle_muted(*trace);
        if (!was_muted) return std::nullopt;  // the hit named no trace: nothing to toggle
        s.count(PlotState::Change::Chart);
        return PlotEvent{PlotEvent::LegendToggled{*trace, *was_muted}};
    }

    s.pressed = true;
    s.moved = false;
    s.press_at = {m.column, m.row};
    // A press always starts afresh, even if the release of the last one was lost.
    s.slider_grab.reset();
    s.node_drag.reset();

    if (!plot.is_3d() && plot.range_slider) {
        const float tol = static_cast<float>(px_per_cell(s.cell_w));
        if (const auto part = vexlor_core::range_slider_hit(plot, s.geometry(g.px_w, g.px_h), g.x, g.y, tol)) {
            if (*part == SliderPart::Track) {
                if (vexlor_core::jump_x_window(plot, s.geometry(g.px_w, g.px_h), g.x))
                    s.count(PlotState::Change::Chart);
                s.slider_grab = SliderPart::Window;
            } else {
                s.slider_grab = *part;
            }
        }
    }
    if (s.slider_grab) return std::nullopt;

    if (s.drag_nodes && !plot.is_3d()) {
        if (const auto n = vexlor_core::pick(plot, s.geometry(g.px_w, g.px_h), g.x, g.y, g.cell_h))
            s.node_drag = NodeDrag{*n, std::nullopt};
    }
    return std::nullopt;
}

std::optional<PlotEvent> InputHandling::left_drag(PlotState& s, const MouseEvent& m) {
    if (!s.pressed) return std::nullopt;
    const int dc = int{m.column} - int{s.press_at.first};
    const int dr = int{m.row} - int{s.press_at.second};
    s.press_at = {m.column, m.row};
    if (dc == 0 && dr == 0) return std::nullopt;  // nothing moved; every step below would be a no-op
    s.moved = true;
    const auto dx = static_cast<float>(dc * px_per_cell(s.cell_w));
    const auto& g = detail::pointer_at(s, m.column, m.row).geometry;
    vexlor_core::Plot& plot = s.plot_;

    if (s.node_drag) {
        const auto dy = static_cast<float>(dr * px_per_cell(s.cell_h));
        if (const auto pos = vexlor_core::drag_node(plot, s.geometry(g.px_w, g.px_h), s.node_drag->node, dx, dy)) {
            s.node_drag->last = *pos;
            s.count(PlotState::Change::Chart);
        }
        return std::nullopt;
    }
    if (s.slider_grab) {
        if (vexlor_core::drag_x_window(plot, s.geometry(g.px_w, g.px_h), *s.slider_grab, dx))
            s.count(PlotState::Change::Chart);
        return std::nullopt;
    }
    const bool shift = has_modifier(m.modifiers, KeyModifiers::Shift);
    if (shift || plot.is_3d() || !plot.x_window) {
        const vexlor_core::Camera before = plot.camera;
        vexlor_core::apply_drag(plot, dc, dr, shift, drag_scales(s));
        s.count(s.camera_change(before));
        return std::nullopt;
    }
    // A 2D plot with an x window: the window follows the hand; vertical motion is unused.
    if (vexlor_core::pan_x_window(plot, s.geometry(g.px_w, g.px_h), dx)) s.count(PlotState::Change::Chart);
    return std::nullopt;
}

std::optional<PlotEvent> InputHandling::left_up(PlotState& s, const MouseEvent& m) {
    if (!s.pressed) return std::nullopt;
    s.pressed = false;
    // The release itself changes nothing that shows: the drag's steps have
    // counted their changes, and a frame drawn at the reduced scale while
    // the view moved is redrawn at full resolution because the frame key
    // holds the scale.
    const std::optional<SliderPart> grab = std::exchange(s.slider_grab, std::nullopt);
    if (grab) return PlotEvent{PlotEvent::XWindowChanged::of(s.plot())};
    const std::optional<NodeDrag> drag = std::exchange(s.node_drag, std::nullopt);
    if (!s.moved) return s.click_at(m.column, m.row);
    if (drag && drag->last) return PlotEvent{PlotEvent::NodeMoved{drag->node, drag->last->first, drag->last->second}};
    return std::nullopt;
}

std::optional<PlotEvent> InputHandling::motion(PlotState& s, const MouseEvent& m) {
    const detail::Pointer p = detail::pointer_at(s, m.column, m.row);
    const auto& g = p.geometry;
    vexlor_core::Plot& plot = s.plot_;

    // The hover position shows only through the sample the crosshair
    // readout snaps to; a hovered element is drawn with the chart.
    const auto move_readout = [&](std::optional<float> hover) {
        const std::optional<double> before = s.readout_sample(g.px_w, g.px_h);
        plot.hover2d = hover;
        if (s.readout_sample(g.px_w, g.px_h) != before) s.count(PlotState::Change::Readout);
    };
    if (!p.inside) {
        if (plot.hover2d) move_readout(std::nullopt);
        if (!s.pick_elements || !s.hover) return std::nullopt;
        s.hover.reset();
        if (plot.hovered) {
            plot.hovered.reset();
            s.count(PlotState::Change::Chart);
        }
        return PlotEvent{PlotEvent::HoverChanged{std::nullopt}};
    }

    if (!plot.is_3d() && s.hover_readout && plot.hover2d != g.x) move_readout(g.x);
    if (!s.pick_elements) return std::nullopt;
    const std::optional<Element> e =
        vexlor_core::pick_element(plot, s.geometry(g.px_w, g.px_h), g.x, g.y, g.cell_h, EDGE_RADIUS * g.cell_h);
    if (!e) {
        if (!s.hover) return std::nullopt;
        s.hover.reset();
        if (plot.hovered) {
            plot.hovered.reset();
            s.count(PlotState::Change::Chart);
        }
        return PlotEvent{PlotEvent::HoverChanged{std::nullopt}};
    }
    if (s.hover == e) return std::nullopt;
    s.hover = e;
    if (plot.hovered != e) {
        plot.hovered = e;
        s.count(PlotState::Change::Chart);
    }
    return PlotEvent{PlotEvent::HoverChanged{e}};
}

std::optional<PlotEvent> PlotState::handle_event(const Event& event) {
    if (mode == vexlor_term::RenderMode::Unsupported) return std::nullopt;
    if (const auto* k = std::get_if<KeyEvent>(&event)) return InputHandling::key(*this, *k);
    const auto* m = std::get_if<MouseEvent>(&event);
    if (!m) return std::nullopt;  // resize, focus: the next draw takes care of them
    switch (m->kind) {
        case MouseKind::Down:
            return m->button == MouseButton::Left ? InputHandling::left_down(*this, *m) : std::nullopt;
        case MouseKind::Drag:
            return m->button == MouseButton::Left ? InputHandling::left_drag(*this, *m) : std::nullopt;
        case MouseKind::Up:
            return m->button == MouseButton::Left ? InputHandling::left_up(*this, *m) : std::nullopt;
        case MouseKind::Moved:
            return InputHandling::motion(*this, *m);
        case MouseKind::ScrollDown:
        case MouseKind::ScrollUp: {
            if (!area.contains(m->column, m->row)) return std::nullopt;
            return scroll(m->column, m->row, m->kind == MouseKind::ScrollUp ? ZOOM_IN : ZOOM_OUT);
        }
        default:
            return std::nullopt;  // horizontal wheel
    }
}

}  // namespace vexlor_tui::state
