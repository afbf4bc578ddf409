// The pointer methods of Plot for a 2D chart the host renders itself: the
// crosshair and the sample it snaps to, the legend hit tests and the lit
// row, and the x window with the range-slider strip. Every hit test lays the
// px_w x px_h frame out afresh, so its answer matches what render_rgba draws
// at that size; the change answers let the host skip repaints.
#include <fmt/format.h>

#include "method_support.hpp"
#include "vexlor_bind/view_args.hpp"
#include "vexlor_core/interact.hpp"

namespace vexlor_py {

namespace {

using namespace methods;
using vexlor_core::Plot;

// Binds the pointer and x-window methods of Plot for a host that draws the 2D chart itself.
// Wrappers that only ask a question run under call<Borrow::Shared> and get a const Plot. Those
// that change hover or window state run under Borrow::Exclusive, and getters without arguments go
// through call0. The hit tests and window moves take px_w and px_h, which frame_arg turns into a
// FrameGeometry before the pixel arguments are read against it. Every setter answers with a bool
// saying whether its state changed, and every query answers with a number, a word, a tuple or
// None.
std::optional<std::size_t> opt_usize(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    return to_usize(o, what);
}

PyObject* set_hover2d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px", true}, {"px_w", true}, {"px_h", true}};
    return call<Borrow::Exclusive>("set_hover2d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto px = opt_f32(a[0], "px");
        const auto w = opt_usize(a[1], "px_w");
        const auto h = opt_usize(a[2], "px_h");
        // Both sizes are needed for the snapped answer. With either one missing, the call falls
        // back to storing px and comparing raw positions.
        if (w && h)
            return py_bool(vexlor_bind::set_hover2d_snapped(plot, vexlor_core::frame_geometry(plot, *w, *h), px));
        // Without a frame size only the raw positions can be compared (NaN always moves).
        const auto old = plot.hover2d;
        // changed is true when the crosshair appears or vanishes, or when both old and new exist
        // and differ: 10.0 then 10.0 gives false, and None then 3.0 gives true.
        const bool changed = old.has_value() != px.has_value() || (old && !(*old == *px));
        // In this path px is stored as given, without snapping.
        plot.hover2d = px;
        return py_bool(changed);
    });
}

PyObject* hover2d_snap_px(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}};
    return call<Borrow::Shared>("hover2d_snap_px", P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        // hover2d_snap_px returns the sample's data x, or nothing, which becomes None.
        const auto s = vexlor_core::hover2d_snap_px(plot, geom, px);
        return s ? py_float(*s) : none();
    });
}

// legend_row_at and legend_entry_hit: the same arguments.
template <std::optional<std::size_t> (*Test)(const Plot&, const vexlor_core::FrameGeometry&, float, float)>
PyObject* legend_test(const char* name, PyObject* self, PyObject* args, PyObject* kwargs) {
    // Each instantiation has its own static Param table, and the Python name arrives as the name
    // argument, so one template serves both legend methods.
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}, {"py"}};
    return call<Borrow::Shared>(name, P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        const float py = f32(a[3], "py");
        // The row or index found is returned as an int, or None when Test finds nothing.
        return opt_int(Test(plot, geom, px, py));
    });
}
PyObject* legend_row_at(PyObject* self, PyObject* args, PyObject* kwargs) {
    return legend_test<&vexlor_core::legend_row_at>("legend_row_at", self, args, kwargs);
}
PyObject* legend_entry_hit(PyObject* self, PyObject* args, PyObject* kwargs) {
    return legend_test<&vexlor_core::legend_entry_hit>("legend_entry_hit", self, args, kwargs);
}

PyObject* set_legend_hover(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px", true}, {"py", true}};
    return call<Borrow::Exclusive>("set_legend_hover", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const auto px = opt_f32(a[2], "px");
        const auto py = opt_f32(a[3], "py");
        return py_bool(vexlor_core::set_legend_hover(plot, geom, px, py));
    });
}

PyObject* set_legend_hover_index(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"index", true}};
    return call<Borrow::Exclusive>("set_legend_hover_index", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto index = opt_usize(a[0], "index");
        // This compares two optionals: None and None, or 2 and 2, count as unchanged, while None
        // and 0 do not.
        const bool changed = index != plot.legend_hover;
        plot.legend_hover = index;
        return py_bool(changed);
    });
}

PyObject* legend_hover(PyObject* self, PyObject*) {
    // Reads the lit row under a shared borrow and returns it as an int or None.
    return call0<Borrow::Shared>(self, [](const Plot& plot) { return opt_int(plot.legend_hover); });
}

// ---- x window and range slider ----------------------------------------------------

PyObject* set_x_window(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"window"}};
    return call<Borrow::Exclusive>("set_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // opt_pair reads (lo, hi) or None; None sends the plot back to the full x extent.
        const auto window = opt_pair(a[0], "window");
        // value_or_raise turns a refused window from vexlor_bind::set_x_window into a Python
        // error; otherwise the returned bool says whether the window changed.
        return py_bool(value_or_raise(vexlor_bind::set_x_window(plot, window)));
    });
}

PyObject* x_window(PyObject* self, PyObject*) {
    // The window comes back as a (lo, hi) tuple, or None when no window is set.
    return call0<Borrow::Shared>(self, [](const Plot& plot) { return opt_pair_tuple(plot.x_window); });
}

PyObject* pan_x_window(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"dx_px"}};
    return call<Borrow::Exclusive>("pan_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float dx = f32(a[2], "dx_px");
        return py_bool(vexlor_core::pan_x_window(plot, geom, dx));
    });
}

PyObject* zoom_x_window(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}, {"factor"}};
    return call<Borrow::Exclusive>("zoom_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        const double factor = f64(a[3], "factor");
        return py_bool(vexlor_core::zoom_x_window(plot, geom, px, factor));
    });
}

PyObject* jump_x_window(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}};
    return call<Borrow::Exclusive>("jump_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        return py_bool(vexlor_core::jump_x_window(plot, geom, px));
    });
}

PyObject* shift_x_window(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"frac"}};
    return call<Borrow::Exclusive>("shift_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // No frame is needed because frac is a fraction of the window's own span: 0.1 on a window
        // 50 wide moves it by 5.
        return py_bool(vexlor_core::shift_x_window(plot, f64(a[0], "frac")));
    });
}

// The strip part words, parsed before the plot is touched.
bool drag_x_window(Plot& plot, const vexlor_core::FrameGeometry& geom, const std::string& part, float dx) {
    // range_hit_from_parts maps the word to a range-slider part, and an unknown word raises here.
    const auto p = value_or_raise(vexlor_bind::range_hit_from_parts(part));
    return vexlor_core::drag_x_window(plot, geom, p, dx);
}

// Registered in Python as drag_x_window; the _method suffix keeps it apart from the helper above.
PyObject* drag_x_window_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"part"}, {"dx_px"}};
    return call<Borrow::Exclusive>("drag_x_window", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const std::string part = word(a[2], "part");
        const float dx = f32(a[3], "dx_px");
        return py_bool(drag_x_window(plot, geom, part, dx));
    });
}

std::optional<std::string_view> slider_part_word(const Plot& plot, const vexlor_core::FrameGeometry& geom, float px,
                                                 float py, float tol) {
    // Without a hit no keyword is looked up and the answer is empty.
    const auto part = vexlor_core::range_slider_hit(plot, geom, px, py, tol);
    if (!part) return std::nullopt;
    // keyword_of gives the word Python sees, from the same set of words that drag_x_window
    // accepts.
    return vexlor_core::keyword_of(*part);
}

PyObject* range_slider_hit_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}, {"py"}, {"tol_px"}};
    return call<Borrow::Shared>("range_slider_hit", P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        const float py = f32(a[3], "py");
        // tol_px is passed straight to range_slider_hit as the hit tolerance in pixels.
        const float tol = f32(a[4], "tol_px");
        const auto part = slider_part_word(plot, geom, px, py, tol);
        return part ? py_str(*part) : none();
    });
}

// These flags are for wrappers that accept positional and keyword arguments; the argument-free
// getters use METH_NOARGS instead.
constexpr int KW = METH_VARARGS | METH_KEYWORDS;

// Each docstring begins with a signature line ended by "\n--\n\n", which CPython reads as
// __text_signature__.
const PyMethodDef METHODS[] = {
    {"set_hover2d", as_method<set_hover2d>(), KW,
     "set_hover2d($self, px=None, px_w=None, px_h=None)\n--\n\nPlace the 2D crosshair at frame pixel column px "
     "(None removes it): a vertical guide at the nearest sample x, a marker per series sampled there and a value "
     "readout box; 3D plots ignore it. With the frame size given, True means the snapped sample changed (repaint); "
     "without it, that the position changed."},
    {"hover2d_snap_px", as_method<hover2d_snap_px>(), KW,
     "hover2d_snap_px($self, px_w, px_h, px)\n--\n\nThe data x of the sample the crosshair at column px snaps to, or "
     "None; equal answers mean equal frames."},
    {"legend_row_at", as_method<legend_row_at>(), KW,
     "legend_row_at($self, px_w, px_h, px, py)\n--\n\nThe legend row under (px, py): the position in "
     "legend_entries when entries are declared, else the trace handle of the named trace; None outside the "
     "legend."},
    {"legend_entry_hit", as_method<legend_entry_hit>(), KW,
     "legend_entry_hit($self, px_w, px_h, px, py)\n--\n\nThe index into legend_entries of the declared row under "
     "(px, py), or None (always None without declared entries)."},
    {"set_legend_hover", as_method<set_legend_hover>(), KW,
     "set_legend_hover($self, px_w, px_h, px=None, py=None)\n--\n\nLight the legend row a click at (px, py) would "
     "toggle; call it on every mouse move. Returns True when the lit row changed."},
    {"set_legend_hover_index", as_method<set_legend_hover_index>(), KW,
     "set_legend_hover_index($self, index=None)\n--\n\nLight a legend row by index (None clears), so a host that "
     "rebuilds its plot keeps the lit row. Returns True when it changed."},
    {"legend_hover", as_method<legend_hover>(), METH_NOARGS, "legend_hover($self)\n--\n\nThe lit legend row, or None."},
    {"set_x_window", as_method<set_x_window>(), KW,
     "set_x_window($self, window)\n--\n\nShow exactly (lo, hi) of x, every y axis autoscaling from the points "
     "inside; supersedes the camera's 2D zoom and pan. None goes back to the full extent. 3D plots ignore it. "
     "Returns True when the window changed."},
    {"x_window", as_method<x_window>(), METH_NOARGS, "x_window($self)\n--\n\nThe x window (lo, hi), or None."},
    {"pan_x_window", as_method<pan_x_window>(), KW,
     "pan_x_window($self, px_w, px_h, dx_px)\n--\n\nSlide a set window with a drag of dx_px pixels in the plot "
     "area, grabbing the data (drag right, view moves left). Returns True when the window moved."},
    {"zoom_x_window", as_method<zoom_x_window>(), KW,
     "zoom_x_window($self, px_w, px_h, px, factor)\n--\n\nZoom the window about the data under column px (factor > "
     "1 zooms in), starting from the full extent when no window is set. Returns True when the window changed."},
    {"jump_x_window", as_method<jump_x_window>(), KW,
     "jump_x_window($self, px_w, px_h, px)\n--\n\nCentre the window on the range-slider position under px (a track "
     "click), keeping its span. Returns True when the window changed."},
    {"shift_x_window", as_method<shift_x_window>(), KW,
     "shift_x_window($self, frac)\n--\n\nSlide a set window by frac of its own span, positive towards later x (the "
     "keyboard step). Returns True when the window moved."},
    {"drag_x_window", as_method<drag_x_window_method>(), KW,
     "drag_x_window($self, px_w, px_h, part, dx_px)\n--\n\nDrag a range-slider part: \"left\" or \"right\" resizes "
     "the window with a handle, \"window\" or \"track\" slides it; starts from the full extent when no window is "
     "set. Returns True when the window changed."},
    {"range_slider_hit", as_method<range_slider_hit_method>(), KW,
     "range_slider_hit($self, px_w, px_h, px, py, tol_px)\n--\n\nThe range-slider part under (px, py): \"left\", "
     "\"right\", \"window\", \"track\", or None. Pass at least one cell width of tolerance, since terminal mice "
     "report per cell."},
};

}  // namespace

// Returns this file's method table for Plot, with the group's second member left empty.
PlotMethodGroup plot_hover_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py
