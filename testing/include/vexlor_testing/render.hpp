// Test-side convenience over the frame entry: a plot drawn into a frame of
// its own, for tests that compare whole frames or read single pixels.
#pragma once

#include <cstddef>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace vexlor_testing {

// A new w x h frame with the plot drawn by render_at at resolution `scale`.
inline vexlor_core::Framebuffer render(const vexlor_core::Plot& plot, std::size_t w, std::size_t h,
                                       double scale = 1.0) {
    vexlor_core::Framebuffer fb(w, h);
    vexlor_core::render_at(plot, fb, w, h, scale);
    return fb;
}

}  // namespace vexlor_testing
