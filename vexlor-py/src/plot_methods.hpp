// The Plot class's methods and properties, one group per area, each group in
// its own source file:
//   plot_series2d.cpp  the 2D series adders
//   plot_render.cpp    the render methods and the cleanup escapes
//   plot_data.cpp      appending to series, error bars, point styles, dashes, visibility
//   plot_graph.cpp     graph traces
//   plot_3d.cpp        3D traces, surfaces and meshes
//   plot_view.cpp      view settings, colorways, categories, legend entries, canvas
//   plot_camera.cpp    camera, input map, drag routing and picking
//   plot_hover.cpp     crosshair, legend hit tests and hover, x window and range slider
// plot_type.cpp joins the groups into the class.
#pragma once

#include <span>

#include "plot_type.hpp"

namespace vexlor_py {

// One area's share of the class: methods (static methods flagged METH_STATIC)
// and properties. The tables live for the process's life.
struct PlotMethodGroup {
    std::span<const PyMethodDef> methods;
    std::span<const PyGetSetDef> properties;
};

PlotMethodGroup plot_series2d_methods();
PlotMethodGroup plot_render_methods();
PlotMethodGroup plot_data_methods();
PlotMethodGroup plot_graph_methods();
PlotMethodGroup plot_3d_methods();
PlotMethodGroup plot_view_methods();
PlotMethodGroup plot_camera_methods();
PlotMethodGroup plot_hover_methods();

// Sets the class attributes of the render area (DEFAULT_IMAGE_ID) on the new
// type; -1 with the Python error set on failure.
int add_render_class_attributes(PyObject* type);

// A method function of any of the C API's shapes as the table's PyCFunction.
template <auto F>
PyCFunction as_method() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

// The engine plot of a Plot object, under the borrow the caller holds.
inline vexlor_core::Plot& plot_of(PyObject* self) { return *boxed<vexlor_core::Plot>(self).value; }
inline BorrowFlag& borrow_of(PyObject* self) { return boxed<vexlor_core::Plot>(self).borrow; }

}  // namespace vexlor_py
