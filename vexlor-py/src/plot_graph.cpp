#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_graph_methods() { return {}; }

}  // namespace vexlor_py
