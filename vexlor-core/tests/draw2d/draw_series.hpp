// The 2D pass's series drawing, without the rest of the frame, for tests
// that hold one way of drawing them to another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "model/column_summary.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// The plot's lines, scatters and bars drawn as the 2D pass draws them (inside
// the plot rectangle, in trace order, the layout of the whole frame), each in
// exactly `bands` bands; with `order` the series' metadata vouches for their
// x order, without it every sample is walked.
inline Framebuffer draw_series(const Plot& p, std::size_t w, std::size_t h, unsigned bands, bool order = true) {
    const FrameGeometry geom = frame_geometry(p, w, h);
    const Layout2d& layout = geom.layout;
    Framebuffer fb(w, h);
    fb.clip = ClipRect{layout.x0 + 1, layout.y0 + 1, layout.x1 - 1, layout.y1 - 1};
    detail::BarPlanner planner(p);
    for (std::size_t i = 0; i < p.traces.size(); ++i) {
        const Trace& t = p.traces[i];
        const detail::SeriesFrame f{p,
                                    i,
                                    fb,
                                    layout,
                                    layout.map_for(t.axis()),
                                    static_cast<std::int32_t>(layout.scale),
                                    p.x_window.has_value(),
                                    order ? &p.meta[i] : nullptr,
                                    &planner};
        if (const auto* line = t.as<Line2d>()) detail::draw_line2d(*line, f, bands);
        if (const auto* scatter = t.as<Scatter2d>()) detail::draw_scatter2d(*scatter, f, bands);
        if (const auto* bar = t.as<Bar2d>()) detail::draw_bar2d(*bar, f);
    }
    return fb;
}

// Drops the column summaries of the plot's lines, so that every sample of a
// dense line is stroked: the exact stroke that the column path is held to,
// and the dense input that the stroke's own fast paths are tested on.
inline void drop_column_summaries(Plot& p) {
    for (TraceMeta& m : p.meta) m.summaries.columns() = ColumnSummary{};
}

}  // namespace vexlor_core
