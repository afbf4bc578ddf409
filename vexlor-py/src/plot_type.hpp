// The class Plot: one engine plot per object, for the object's lifetime.
#pragma once

#include <memory>

#include "object.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_py {

using PlotObject = Boxed<vexlor_core::Plot>;

// A new Plot object owning `plot`.
Ref wrap_plot(vexlor_core::Plot plot);

}  // namespace vexlor_py
