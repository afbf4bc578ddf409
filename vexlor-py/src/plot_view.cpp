#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_view_methods() { return {}; }

}  // namespace vexlor_py
