// View operations: camera rotation and zoom, drags routed through the input
// map, the auto-spin step, the x-window gestures and the range-slider hit
// test. Pixel arguments are pixels of the full-resolution frame whose
// geometry the caller hands in, the same geometry the drawing uses, so one
// pixel means the same x in both.
//
// Window arithmetic runs in axis units: data units on a linear x axis,
// decades on a log one, so a one-decade drag moves (10, 100) to (100, 1000)
// rather than to (11, 101). An end that does not move keeps its stored value
// bit for bit, and an end stopped at the full range takes that range's end
// exactly, so no round trip through log10 and back changes it.
#include <algorithm>
#include <cmath>

#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

bool usable(const Window& w) { return std::isfinite(w.first) && std::isfinite(w.second) && w.first <= w.second; }

// The full x extent: the plot's x range with no window applied.
Window full_x_extent(const Plot& p, bool log) {
    const Window x = p.bounds_2d_in(std::nullopt).x;
    return log ? detail::repair_log(x) : x;
}

double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Converts between data values and axis units of one x axis.
struct XUnits {
    bool log = false;
    double to(double v) const { return log ? std::log10(v) : v; }
    double from(double u) const { return log ? std::pow(10.0, u) : u; }
};

// The window (lo, hi) in axis units moved to (ul_n, uh_n), back in data
// units: an end that did not move keeps its value, an end that landed on a
// bound of (bound_lo, bound_hi) in units takes that bound's data value.
Window back_to_data(const XUnits& xu, Window old, double ul, double uh, double ul_n, double uh_n, const Window& bound,
                    double ubl, double ubh) {
    const auto one = [&](double old_v, double u_old, double u_new) {
        if (u_new == u_old) return old_v;
        if (u_new == ubl) return bound.first;
        if (u_new == ubh) return bound.second;
        return xu.from(u_new);
    };
    return {one(old.first, ul, ul_n), one(old.second, uh, uh_n)};
}

// Slides (lo, hi) by d axis units inside bound (all data units): no move
// when the window is wider than the bound. None when a value has no finite
// axis unit.
std::optional<Window> slide(const XUnits& xu, Window w, Window bound, double d) {
    const double ul = xu.to(w.first), uh = xu.to(w.second);
    const double ubl = xu.to(bound.first), ubh = xu.to(bound.second);
    if (!std::isfinite(ul) || !std::isfinite(uh) || !std::isfinite(ubl) || !std::isfinite(ubh)) return std::nullopt;
    const double room_lo = ubl - ul, room_hi = ubh - uh;
    const double shift = room_lo > room_hi ? 0.0 : clamp_to(d, room_lo, room_hi);
    if (shift == 0.0) return w;
    double nl = ul + shift, nh = uh + shift;
    // A slide that stops at a bound puts that end exactly on it.
    if (shift == room_lo) nl = ubl;
    if (shift == room_hi) nh = ubh;
    return back_to_data(xu, w, ul, uh, nl, nh, bound, ubl, ubh);
}

// Stores a window; true when none was set or an end changed.
bool store(std::optional<Window>& slot, Window w) {
    const bool changed = !slot || slot->first != w.first || slot->second != w.second;
    slot = w;
    return changed;
}

}  // namespace

// ---- camera ------------------------------------------------------------------

bool Camera::rotate(double d_yaw, double d_pitch) {
    const Camera before = *this;
    yaw += d_yaw;
    pitch = clamp_to(pitch + d_pitch, -PITCH_LIMIT, PITCH_LIMIT);
    return !(*this == before);
}

bool Camera::zoom_by(double factor) {
    const double before = zoom;
    zoom = clamp_to(zoom * factor, ZOOM_MIN, ZOOM_MAX);
    return !(zoom == before);
}

void Camera::set_state(double new_yaw, double new_pitch, double new_zoom, double new_pan_x, double new_pan_y) {
    yaw = new_yaw;
    pitch = clamp_to(new_pitch, -PITCH_LIMIT, PITCH_LIMIT);
    zoom = clamp_to(new_zoom, ZOOM_MIN, ZOOM_MAX);
    pan_x = new_pan_x;
    pan_y = new_pan_y;
}

bool apply_drag(Plot& plot, double dx, double dy, bool shift, const DragScales& scales) {
    Camera& camera = plot.camera;
    const Camera before = camera;
    const ControlBinding bx = shift ? plot.input_map.shift_drag_x : plot.input_map.drag_x;
    const ControlBinding by = shift ? plot.input_map.shift_drag_y : plot.input_map.drag_y;
    const bool flat = !plot.is_3d();
    const auto apply = [&](ControlBinding b, double d) {
        if (b.inverted) d = -d;
        CameraControl c = b.control;
        // A 2D view has nothing to turn: rotations pan it instead.
        if (flat && c == CameraControl::Yaw) c = CameraControl::PanX;
        if (flat && c == CameraControl::Pitch) c = CameraControl::PanY;
        switch (c) {
            case CameraControl::Yaw:
                camera.yaw -= d * scales.rotate;
                camera.pitch = clamp_to(camera.pitch, -PITCH_LIMIT, PITCH_LIMIT);
                break;
            case CameraControl::Pitch:
                camera.pitch = clamp_to(camera.pitch - d * scales.rotate, -PITCH_LIMIT, PITCH_LIMIT);
                break;
            case CameraControl::PanX:
                camera.pan_x += d * scales.pan_x;
                break;
            case CameraControl::PanY:
                camera.pan_y += d * scales.pan_y;
                break;
            case CameraControl::Zoom:
                // A positive delta zooms out.
                camera.zoom = clamp_to(camera.zoom * std::exp(-d * scales.zoom), ZOOM_MIN, ZOOM_MAX);
                break;
            case CameraControl::Off:
                break;
        }
    };
    apply(bx, dx);
    apply(by, dy);
    return !(camera == before);
}

bool spin(Plot& plot, double step) { return apply_drag(plot, step, 0.0, false, SPIN_SCALES); }

// ---- the x window --------------------------------------------------------------

bool pan_x_window(Plot& plot, const FrameGeometry& geom, float dx) {
    std::optional<Window>& x_window = plot.x_window;
    if (plot.is_3d() || !x_window || !usable(*x_window)) return false;
    const Layout2d& layout = geom.layout;
    const XUnits xu{layout.map.x_log};
    const Window full = full_x_extent(plot, xu.log);
    // Grabbing the data: dragging right brings smaller x into view.
    const double d = -static_cast<double>(dx) / layout.map.sx;
    if (!std::isfinite(d)) return false;
    const auto moved = slide(xu, *x_window, full, d);
    if (!moved) return false;
    return store(x_window, *moved);
}

bool shift_x_window(Plot& plot, double frac) {
    std::optional<Window>& x_window = plot.x_window;
    if (plot.is_3d() || !std::isfinite(frac) || !x_window || !usable(*x_window)) return false;
    const XUnits xu{plot.x_axis_is_log()};
    const Window full = full_x_extent(plot, xu.log);
    const double d = frac * (xu.to(x_window->second) - xu.to(x_window->first));
    if (!std::isfinite(d)) return false;
    const auto moved = slide(xu, *x_window, full, d);
    if (!moved) return false;
    return store(x_window, *moved);
}

bool zoom_x_window(Plot& plot, const FrameGeometry& geom, float px, double factor) {
    std::optional<Window>& x_window = plot.x_window;
    if (plot.is_3d() || !std::isfinite(factor) || !(factor > 0.0)) return false;
    if (x_window && !usable(*x_window)) return false;
    const Layout2d& layout = geom.layout;
    const bool log = layout.map.x_log;
    const auto [lo_f, hi_f] = full_x_extent(plot, log);
    const auto [lo_c, hi_c] = x_window ? *x_window : Window{lo_f, hi_f};

    // The data under the pointer stays where it is.
    double x = layout.map.x_value(static_cast<double>(px));
    x = clamp_to(x, lo_c, hi_c);
    if (!std::isfinite(x)) return false;

    const double min_span = 0.02 * (hi_f - lo_f);
    double lo_n = x + (lo_c - x) / factor;
    double hi_n = x + (hi_c - x) / factor;
    if (hi_n - lo_n < min_span) {
        const double frac = hi_c > lo_c ? (x - lo_c) / (hi_c - lo_c) : 0.5;
        lo_n = x - frac * min_span;
        hi_n = lo_n + min_span;
    }
    const double lo = std::max(lo_n, lo_f);
    const double hi = std::max(std::min(hi_n, hi_f), std::min(lo + min_span, hi_f));
    return store(x_window, {lo, hi});
}

bool jump_x_window(Plot& plot, const FrameGeometry& geom, float px) {
    std::optional<Window>& x_window = plot.x_window;
    if (plot.is_3d()) return false;
    if (x_window && !usable(*x_window)) return false;
    const Layout2d& layout = geom.layout;
    if (!layout.slider) return false;
    const SliderLayout& sl = *layout.slider;
    const double lo_s = sl.lo, hi_s = sl.hi;
    const double span = x_window ? x_window->second - x_window->first : 0.1 * (hi_s - lo_s);
    const double x = sl.map.x_value(static_cast<double>(px));
    if (!std::isfinite(x)) return false;
    const double lo = clamp_to(x - span / 2.0, lo_s, std::max(hi_s - span, lo_s));
    return store(x_window, {lo, lo + span});
}

bool drag_x_window(Plot& plot, const FrameGeometry& geom, SliderPart part, float dx) {
    std::optional<Window>& x_window = plot.x_window;
    if (plot.is_3d()) return false;
    if (x_window && !usable(*x_window)) return false;
    const Layout2d& layout = geom.layout;
    if (!layout.slider) return false;
    const SliderLayout& sl = *layout.slider;
    // The window follows the pointer along the strip.
    const double d = static_cast<double>(dx) / sl.map.sx;
    if (!std::isfinite(d)) return false;
    const XUnits xu{sl.map.x_log};
    const Window strip{sl.lo, sl.hi};
    const Window w = x_window ? *x_window : strip;

    if (part == SliderPart::Window || part == SliderPart::Track) {
        const auto moved = slide(xu, w, strip, d);
        if (!moved) return false;
        return store(x_window, *moved);
    }
    const double ul = xu.to(w.first), uh = xu.to(w.second);
    const double ubl = xu.to(strip.first), ubh = xu.to(strip.second);
    if (!std::isfinite(ul) || !std::isfinite(uh) || !std::isfinite(ubl) || !std::isfinite(ubh)) return false;
    // A handle stops 2% of the strip's span short of the other one.
    const double min_span = 0.02 * (ubh - ubl);
    double nl = ul, nh = uh;
    if (part == SliderPart::Left)
        nl = clamp_to(ul + d, ubl, std::max(uh - min_span, ubl));
    else
        nh = clamp_to(uh + d, std::min(ul + min_span, ubh), ubh);
    return store(x_window, back_to_data(xu, w, ul, uh, nl, nh, strip, ubl, ubh));
}

std::optional<SliderPart> range_slider_hit(const Plot& plot, const FrameGeometry& geom, float px, float py, float tol) {
    if (plot.is_3d()) return std::nullopt;
    const Layout2d& layout = geom.layout;
    if (!layout.slider) return std::nullopt;
    const SliderLayout& sl = *layout.slider;
    // tol > 0 keeps NaN out: std::max(tol, 0) would return a NaN first argument.
    const double t = tol > 0.0f ? static_cast<double>(tol) : 0.0;
    const double x = px, y = py;
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    if (y < sl.y0 - t || y > sl.y1 + t || x < sl.x0 - t || x > sl.x1 + t) return std::nullopt;
    const double d_l = std::fabs(x - sl.handle_x0);
    const double d_r = std::fabs(x - sl.handle_x1);
    if (d_l <= t || d_r <= t) return d_r < d_l ? SliderPart::Right : SliderPart::Left;
    if (sl.handle_x0 < x && x < sl.handle_x1) return SliderPart::Window;
    return SliderPart::Track;
}

}  // namespace vexlor_core
