// The viewer state the scene tests drive a scene's hooks with: image id 1,
// 12 x 24-pixel cells and no terminal output.
#pragma once

#include <cstdint>
#include <utility>

#include "vexlor_core/plot.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::testing_support {

inline vexlor_tui::state::PlotState state_of(vexlor_core::Plot plot) {
    vexlor_tui::state::PlotStateOptions options;
    options.image_id = 1;
    options.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
    options.mode = vexlor_term::RenderMode::Unsupported;
    return vexlor_tui::state::PlotState(std::move(plot), options);
}

}  // namespace vexlor::testing_support
