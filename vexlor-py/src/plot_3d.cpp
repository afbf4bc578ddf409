#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_3d_methods() { return {}; }

}  // namespace vexlor_py
