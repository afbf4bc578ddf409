// The module _vexlor: its classes, functions and initialisation.
#pragma once

#include "py.hpp"

namespace vexlor_py {

// Builds the module (classes, functions, __doc__, __version__, in that order,
// each name appended to __all__ as it is added). Null with the Python error
// set on failure; a sub-interpreter gets ImportError.
PyObject* init_module();

// The module's method table (the six functions), terminated by a null entry.
PyMethodDef* function_table();

// Class creation; each returns a new reference to the type, or null.
PyObject* create_plot_type();
PyObject* create_layered_layout_type();
PyObject* create_force_layout_type();

// The Plot class (set by create_plot_type), for functions that return plots.
PyTypeObject* plot_type();

}  // namespace vexlor_py
