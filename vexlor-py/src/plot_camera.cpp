// The camera and pointer methods of Plot: the orbit-and-pan camera, the
// gesture map and drag routing, picking, dragging 2D graph nodes, node
// projection for label overlays, the load signals and the hovered and
// selected elements. Pixel arguments are pixels of the full-resolution
// px_w x px_h frame.
#include <fmt/format.h>

#include "method_support.hpp"
#include "vexlor_bind/view_args.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/projection.hpp"

namespace vexlor_py {

namespace {

using namespace methods;
using vexlor_core::ControlBinding;
using vexlor_core::Plot;

// Both deltas are converted before either pan field changes, so a bad dy leaves pan_x as it was;
// the deltas are added with no clamping in this method.
PyObject* pan(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"dx"}, {"dy"}};
    return call<Borrow::Exclusive>("pan", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const double dx = f64(a[0], "dx");
        const double dy = f64(a[1], "dy");
        plot.camera.pan_x += dx;
        plot.camera.pan_y += dy;
        return none();
    });
}

// Any limit on pitch is left to Camera::rotate; this method only converts the two deltas.
PyObject* rotate(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"d_yaw"}, {"d_pitch"}};
    return call<Borrow::Exclusive>("rotate", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const double d_yaw = f64(a[0], "d_yaw");
        const double d_pitch = f64(a[1], "d_pitch");
        plot.camera.rotate(d_yaw, d_pitch);
        return none();
    });
}

// The factor is passed on unchecked; how a zero, negative or NaN factor is handled rests with
// Camera::zoom_by.
PyObject* zoom_by(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"factor"}};
    return call<Borrow::Exclusive>("zoom_by", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        plot.camera.zoom_by(f64(a[0], "factor"));
        return none();
    });
}

// Exclusive borrow because the step changes the camera through the plot's input map, not through
// the camera alone.
PyObject* spin(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"step"}};
    return call<Borrow::Exclusive>("spin", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        vexlor_core::spin(plot, f64(a[0], "step"));
        return none();
    });
}

// Only the camera is replaced with a default one; the input map and the hovered and selected
// elements stay as they were.
PyObject* reset(PyObject* self, PyObject*) {
    return call0<Borrow::Exclusive>(self, [](Plot& plot) {
        plot.camera = vexlor_core::Camera{};
        return none();
    });
}

// Read-only, so a shared borrow; the tuple order matches set_camera_state's parameters, so
// set_camera_state(*camera_state()) restores the view.
PyObject* camera_state(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& plot) {
        const auto& c = plot.camera;
        return py_tuple(py_float(c.yaw), py_float(c.pitch), py_float(c.zoom), py_float(c.pan_x), py_float(c.pan_y));
    });
}

PyObject* set_camera_state(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"yaw"}, {"pitch"}, {"zoom"}, {"pan_x"}, {"pan_y"}};
    // All five values convert before set_state runs, so a bad pan_y leaves the whole camera
    // untouched.
    return call<Borrow::Exclusive>("set_camera_state", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const double yaw = f64(a[0], "yaw");
        const double pitch = f64(a[1], "pitch");
        const double zoom = f64(a[2], "zoom");
        const double pan_x = f64(a[3], "pan_x");
        const double pan_y = f64(a[4], "pan_y");
        plot.camera.set_state(yaw, pitch, zoom, pan_x, pan_y);
        return none();
    });
}

// ---- gesture map -------------------------------------------------------------

// Rebinds the axes whose word is given; the first bad word leaves the whole
// map as it was.
void set_input_map(Plot& plot, const std::optional<std::string> (&words)[4]) {
    // Works on a copy: if the third word is bad, value_or_raise throws and the first two
    // rebindings, made only in the copy, are dropped.
    vexlor_core::InputMap map = plot.input_map;
    // The pointer order matches the order of `words`, drag_x, drag_y, shift_drag_x, shift_drag_y,
    // which is also the parameter order.
    ControlBinding* axes[4] = {&map.drag_x, &map.drag_y, &map.shift_drag_x, &map.shift_drag_y};
    for (std::size_t i = 0; i < 4; ++i)
        if (words[i]) *axes[i] = value_or_raise(vexlor_bind::parse_camera_control(*words[i]));
    // Assigned back only once all four words have parsed.
    plot.input_map = map;
}

PyObject* set_input_map_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"drag_x", true}, {"drag_y", true}, {"shift_drag_x", true}, {"shift_drag_y", true}};
    return call<Borrow::Exclusive>("set_input_map", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // A word left out or None reaches set_input_map as an empty optional, which keeps that
        // axis's binding.
        const std::optional<std::string> words[4] = {opt_text(a[0], "drag_x"), opt_text(a[1], "drag_y"),
                                                     opt_text(a[2], "shift_drag_x"), opt_text(a[3], "shift_drag_y")};
        set_input_map(plot, words);
        return none();
    });
}

std::string binding_word(ControlBinding b) {
    // binding_word writes back the words set_input_map accepts: an inverted pitch reads "-pitch",
    // a plain one "pitch".
    const std::string_view word = vexlor_core::keyword_of(b.control);
    // An inverted "off" drives nothing either way and reads back plain.
    if (b.inverted && b.control != vexlor_core::CameraControl::Off) return fmt::format("-{}", word);
    return std::string(word);
}

PyObject* input_map(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& plot) {
        const auto& m = plot.input_map;
        // Same axis order as set_input_map's parameters, so the tuple can be passed back
        // positionally.
        return py_tuple(py_str(binding_word(m.drag_x)), py_str(binding_word(m.drag_y)),
                        py_str(binding_word(m.shift_drag_x)), py_str(binding_word(m.shift_drag_y)));
    });
}

PyObject* apply_drag(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"dx"},          {"dy"},          {"shift"},     {"rotate_scale"},
                                  {"pan_x_scale"}, {"pan_y_scale"}, {"zoom_scale"}};
    // The scales arrive with each call and are never stored on the plot, so a host can change them
    // from one drag to the next.
    return call<Borrow::Exclusive>("apply_drag", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const double dx = f64(a[0], "dx");
        const double dy = f64(a[1], "dy");
        const bool shift = flag(a[2], "shift");
        vexlor_core::DragScales scales;
        scales.rotate = f64(a[3], "rotate_scale");
        scales.pan_x = f64(a[4], "pan_x_scale");
        scales.pan_y = f64(a[5], "pan_y_scale");
        scales.zoom = f64(a[6], "zoom_scale");
        vexlor_core::apply_drag(plot, dx, dy, shift, scales);
        return none();
    });
}

// ---- picking and projection ---------------------------------------------------

PyObject* pick_px(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}, {"py"}, {"radius"}};
    return call<Borrow::Shared>("pick_px", P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        // frame_arg builds the geometry of a px_w x px_h frame for this plot; px, py and radius
        // are pixels of that frame.
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        const float py = f32(a[3], "py");
        const float radius = f32(a[4], "radius");
        // opt_int returns None when pick finds no node within the radius, else the node's flat
        // index.
        return opt_int(vexlor_core::pick(plot, geom, px, py, radius));
    });
}

// Gives the shapes set_hovered and set_selected accept, so a pick result can be passed straight
// back to them.
Ref element_tuple(const std::optional<vexlor_core::Element>& e) {
    if (!e) return none();
    return py_tuple(py_str(e->is_node() ? "node" : "edge"), py_int(e->index));
}

PyObject* pick_element_px(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"px"}, {"py"}, {"node_radius"}, {"edge_radius", true}};
    return call<Borrow::Shared>("pick_element_px", P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        const float px = f32(a[2], "px");
        const float py = f32(a[3], "py");
        const float node_radius = f32(a[4], "node_radius");
        // Left out, the edge radius stays an empty optional, and the 0.75 x node_radius default is
        // chosen by pick_element_px, not here.
        const auto edge_radius = opt_f32(a[5], "edge_radius");
        return element_tuple(vexlor_bind::pick_element_px(plot, geom, px, py, node_radius, edge_radius));
    });
}

PyObject* drag_node(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}, {"flat"}, {"dx_px"}, {"dy_px"}};
    return call<Borrow::Exclusive>("drag_node", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const vexlor_core::FrameGeometry geom = frame_arg(plot, a[0], a[1]);
        // `flat` is a flat node index, the kind pick_px returns.
        const std::size_t flat = usize(a[2], "flat");
        const float dx = f32(a[3], "dx_px");
        const float dy = f32(a[4], "dy_px");
        const auto moved = vexlor_core::drag_node(plot, geom, flat, dx, dy);
        // An empty result from drag_node becomes None; otherwise the node's new layout coordinates
        // become a pair.
        return moved ? pair_tuple(moved->first, moved->second) : none();
    });
}

PyObject* project_nodes(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"px_w"}, {"px_h"}};
    return call<Borrow::Shared>("project_nodes", P, self, args, kwargs, [](PyObject** a, const Plot& plot) {
        const auto points = vexlor_core::project_nodes(plot, frame_arg(plot, a[0], a[1]));
        // The list is created at full length; PyList_SetItem steals the tuple's reference, hence
        // release(), and if a conversion throws partway the Ref drops the half-filled list.
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(points.size())));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            Ref t = py_tuple(py_float(p[0]), py_float(p[1]), py_float(p[2]));
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), t.release()));
        }
        return list;
    });
}

PyObject* is_3d(PyObject* self, PyObject*) {
    // These three read-only queries take shared borrows, as they change nothing on the plot.
    return call0<Borrow::Shared>(self, [](const Plot& plot) { return py_bool(plot.is_3d()); });
}

PyObject* node_count_method(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& plot) { return py_int(plot.node_count()); });
}

PyObject* vertex_count(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& plot) { return py_int(plot.vertex_count()); });
}

PyObject* mark_scale(PyObject*, PyObject* args, PyObject* kwargs) {
    // A static method has no plot to borrow, so it binds its argument itself inside guarded
    // instead of going through call.
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {{"px_w"}};
        PyObject* a[1];
        bind_args("mark_scale", args, kwargs, P, a);
        return py_float(vexlor_core::mark_scale(usize(a[0], "px_w"))).release();
    });
}

// ---- hovered and selected elements ---------------------------------------------

std::optional<vexlor_core::Element> element_arg(PyObject* o) {
    // The absent case yields an empty element, which is how None clears the hover or selection.
    if (absent(o)) return std::nullopt;
    return to_element(ElementArg::from(o, "element"));
}

PyObject* set_hovered(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"element", true}};
    return call<Borrow::Exclusive>("set_hovered", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto element = element_arg(a[0]);
        // Compared before the assignment, so hovering the same node twice returns True and then
        // False.
        const bool changed = element != plot.hovered;
        plot.hovered = element;
        return py_bool(changed);
    });
}

PyObject* set_selected(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"element", true}};
    return call<Borrow::Exclusive>("set_selected", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // Unlike set_hovered, no change flag is reported; the selection is simply replaced.
        plot.selected = element_arg(a[0]);
        return none();
    });
}

// Shorthand for the flags of every method that takes positional or keyword arguments.
constexpr int KW = METH_VARARGS | METH_KEYWORDS;

// mark_scale alone adds METH_STATIC, matching its handler, which ignores `self`.
const PyMethodDef METHODS[] = {
    {"pan", as_method<pan>(), KW, "pan($self, dx, dy)\n--\n\n"},
    {"rotate", as_method<rotate>(), KW, "rotate($self, d_yaw, d_pitch)\n--\n\n"},
    {"zoom_by", as_method<zoom_by>(), KW, "zoom_by($self, factor)\n--\n\n"},
    {"reset", as_method<reset>(), METH_NOARGS, "reset($self)\n--\n\n"},
    {"spin", as_method<spin>(), KW,
     "spin($self, step)\n--\n\nOne idle auto-rotate step of `step` radians, routed like a rightward drag on the "
     "drag_x axis (so it follows that axis's binding and inversion)."},
    {"camera_state", as_method<camera_state>(), METH_NOARGS,
     "camera_state($self)\n--\n\nThe camera as (yaw, pitch, zoom, pan_x, pan_y): capture it before rebuilding a "
     "plot and restore it with set_camera_state for a seamless view."},
    {"set_camera_state", as_method<set_camera_state>(), KW,
     "set_camera_state($self, yaw, pitch, zoom, pan_x, pan_y)\n--\n\nRestore a captured camera; pitch is kept "
     "within -1.55..1.55 and zoom within 0.05..50."},
    {"set_input_map", as_method<set_input_map_method>(), KW,
     "set_input_map($self, drag_x=None, drag_y=None, shift_drag_x=None, shift_drag_y=None)\n--\n\nBind each drag "
     "axis to \"yaw\", \"pitch\", \"pan_x\", \"pan_y\", \"zoom\" or \"off\", a leading \"-\" inverting it; None "
     "keeps the binding. One bad word changes nothing."},
    {"input_map", as_method<input_map>(), METH_NOARGS,
     "input_map($self)\n--\n\nThe four bindings (drag_x, drag_y, shift_drag_x, shift_drag_y) as set_input_map "
     "takes them, so that a host can decompose a drag itself."},
    {"apply_drag", as_method<apply_drag>(), KW,
     "apply_drag($self, dx, dy, shift, rotate_scale, pan_x_scale, pan_y_scale, zoom_scale)\n--\n\nRoute a pointer "
     "drag through the input map (shift picks the shift bindings); the scales say what one pointer unit is worth "
     "in radians, frame pixels and log-zoom."},
    {"pick_px", as_method<pick_px>(), KW,
     "pick_px($self, px_w, px_h, px, py, radius)\n--\n\nThe flat index of the nearest shown node within radius "
     "pixels of (px, py) in a px_w x px_h frame, or None; maps clicks in whatever cell geometry the host renders."},
    {"pick_element_px", as_method<pick_element_px>(), KW,
     "pick_element_px($self, px_w, px_h, px, py, node_radius, edge_radius=None)\n--\n\n(\"node\", index) within "
     "node_radius, else (\"edge\", index) within edge_radius (default 0.75 x node_radius), else None."},
    {"drag_node", as_method<drag_node>(), KW,
     "drag_node($self, px_w, px_h, flat, dx_px, dy_px)\n--\n\nMove 2D graph node `flat` by a pixel delta, the "
     "rest of the graph staying still on screen; returns its new (x, y) in layout units, or None."},
    {"project_nodes", as_method<project_nodes>(), KW,
     "project_nodes($self, px_w, px_h)\n--\n\n(x_px, y_px, depth) of every node in flat-index order, for label "
     "overlays and camera targeting; matches pick_px."},
    {"is_3d", as_method<is_3d>(), METH_NOARGS,
     "is_3d($self)\n--\n\nWhether any trace is 3D (decides whether half-resolution frames while moving apply)."},
    {"node_count", as_method<node_count_method>(), METH_NOARGS,
     "node_count($self)\n--\n\nPickable nodes over all traces, a cheap load signal for reduced-resolution frames."},
    {"vertex_count", as_method<vertex_count>(), METH_NOARGS,
     "vertex_count($self)\n--\n\nEvery 3D vertex drawn, a cheap load signal for reduced-resolution frames."},
    {"mark_scale", as_method<mark_scale>(), KW | METH_STATIC,
     "mark_scale(px_w)\n--\n\nThe factor 3D marks grow with at this frame width (1 up to 500 pixels, 3 from 1500): "
     "pass r / mark_scale(px_w) for a node r pixels across."},
    {"set_hovered", as_method<set_hovered>(), KW,
     "set_hovered($self, element=None)\n--\n\nLight a node (an int or (\"node\", i)) or an edge (\"edge\", i) in "
     "white to show it can be clicked; None clears. Returns True when the hover changed."},
    {"set_selected", as_method<set_selected>(), KW,
     "set_selected($self, element=None)\n--\n\nMark the selected node or edge with a ring or glow; None clears."},
};

}  // namespace

// Hands this file's method table to the Plot type, with the group's second member left empty.
PlotMethodGroup plot_camera_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py
