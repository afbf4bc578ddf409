#include "plot_methods.hpp"

namespace vexlor_py {

PlotMethodGroup plot_camera_methods() { return {}; }

}  // namespace vexlor_py
