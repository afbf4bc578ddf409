/*
 * Builds the Python class Plot and keeps it for the whole process. create_plot_type joins the
 * method and property tables of every area into one pair of tables, builds the slot array from
 * them and makes the type. The first type it makes is stored in g_plot_type, which plot_type and
 * wrap_plot then read. Until create_plot_type has succeeded, g_plot_type is null, so it has to run
 * before any Plot is wrapped. plot_new accepts no parameters and boxes a default engine Plot.
 */
#include "plot_type.hpp"

#include <vector>

#include "convert.hpp"
#include "module.hpp"
#include "plot_methods.hpp"

namespace vexlor_py {

namespace {

PyTypeObject* g_plot_type = nullptr;  // set once by create_plot_type

PyObject* plot_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        PyObject* none[1];
        // Plot() declares no parameters, so bind_args gets an empty parameter list and a
        // zero-length span to fill.
        bind_args("Plot", args, kwargs, {}, std::span<PyObject*>(none, 0));
        // release hands the new reference to CPython as tp_new's result.
        return wrap(type, std::make_unique<vexlor_core::Plot>()).release();
    });
}

}  // namespace

PyTypeObject* plot_type() { return g_plot_type; }

Ref wrap_plot(vexlor_core::Plot plot) {
    return wrap(g_plot_type, std::make_unique<vexlor_core::Plot>(std::move(plot)));
}

PyObject* create_plot_type() {
    // Every area's methods and properties, joined into the two null-terminated tables.
    static std::vector<PyMethodDef> methods;
    static std::vector<PyGetSetDef> properties;
    // These are static because the type points into their storage. They are filled only on the
    // first call, so a later call reuses them instead of appending the groups a second time.
    if (methods.empty()) {
        for (const auto& group :
             {plot_series2d_methods(), plot_render_methods(), plot_data_methods(), plot_graph_methods(),
              plot_3d_methods(), plot_view_methods(), plot_camera_methods(), plot_hover_methods()}) {
            methods.insert(methods.end(), group.methods.begin(), group.methods.end());
            properties.insert(properties.end(), group.properties.begin(), group.properties.end());
        }
        // Both tables end in an all-null entry, as CPython requires. The per-area tables carry no
        // such entry, so it is added once, after joining.
        methods.push_back({nullptr, nullptr, 0, nullptr});
        properties.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    static PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>("Plot()\n--\n\n"
                                      "A plot handle: data + camera. Held by the Python frontend for a plot's life.")},
        {Py_tp_new, reinterpret_cast<void*>(plot_new)},
        {Py_tp_methods, methods.data()},
        {Py_tp_getset, properties.data()},
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_boxed<vexlor_core::Plot>)},
        {0, nullptr},
    };
    PyTypeObject* type = make_type<vexlor_core::Plot>("vexlor._vexlor.Plot", slots);
    // Only the first type made is stored; a type from a later call is returned but never kept.
    if (type != nullptr && g_plot_type == nullptr) {
        Py_INCREF(reinterpret_cast<PyObject*>(type));
        g_plot_type = type;  // kept for the process's life: functions return instances of it
    }
    // If adding the class attributes fails, the caller's reference is dropped, while g_plot_type
    // keeps its own.
    if (type != nullptr && add_render_class_attributes(reinterpret_cast<PyObject*>(type)) != 0) {
        Py_DECREF(reinterpret_cast<PyObject*>(type));
        return nullptr;
    }
    return reinterpret_cast<PyObject*>(type);
}

}  // namespace vexlor_py
