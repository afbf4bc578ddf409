#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_data_methods() { return {}; }

}  // namespace vexlor_py
