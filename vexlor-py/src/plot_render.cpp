#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_render_methods() { return {}; }

int add_render_class_attributes(PyObject*) { return 0; }
}  // namespace vexlor_py
