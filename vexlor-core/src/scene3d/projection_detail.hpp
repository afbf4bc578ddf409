// Internals of the 3D projection shared by the scene pass.
#pragma once

#include <cmath>
#include <cstddef>

#include "vexlor_core/plot.hpp"

namespace vexlor_core::detail {

inline bool finite3(const P3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Calls f(trace, P3) for every 3D point that counts for the data frame and
// the depth range: points of shown 3D traces whose three coordinates are
// finite, in handle order, as the trace stores them (offsets from its
// origins). A point with a non-finite coordinate is a missing sample.
template <class F>
void for_each_visible_extent_point(const Plot& plot, F&& f) {
    for (std::size_t t = 0; t < plot.traces.size(); ++t) {
        if (!plot.meta[t].shown()) continue;
        const Trace& tr = plot.traces[t];
        auto each = [&](const std::vector<P3>& pts) {
            for (const P3& p : pts)
                if (finite3(p)) f(tr, p);
        };
        if (const auto* s = tr.as<Scatter3d>()) {
            each(s->points);
        } else if (const auto* g = tr.as<Graph3d>()) {
            each(g->positions);
        } else if (const auto* l = tr.as<Line3d>()) {
            each(l->points);
        } else if (const auto* m = tr.as<Mesh3d>()) {
            each(m->vertices);
        } else if (const auto* sf = tr.as<Surface3d>()) {
            const std::size_t nx = sf->xs.size();
            for (std::size_t j = 0; j < sf->ys.size(); ++j) {
                const float y = sf->ys[j];
                if (!std::isfinite(y)) continue;
                for (std::size_t i = 0; i < nx; ++i) {
                    const float x = sf->xs[i];
                    const std::size_t k = j * nx + i;
                    if (k >= sf->zs.size()) break;  // later rows lie further out
                    const float z = sf->zs[k];
                    if (std::isfinite(x) && std::isfinite(z)) f(tr, P3{x, y, z});
                }
            }
        }
    }
}

// The data frame: its corners (lo, hi) as offsets from its origin. Pinned
// bounds exactly as stored (with the origin they count from); otherwise the union of the cached
// extents of the visible 3D traces, taken as the values they stand for, with
// origin 0 unless one of those traces counts from a non-zero origin (then
// the origin that origin_of_bulk gives the frame's extent on each axis); the
// cube (-1, -1, -1)..(1, 1, 1) when nothing widened it.
struct DataFrame {
    Origin3 origin{};
    Bounds3d box;
};
DataFrame data_frame(const Plot& plot);

}  // namespace vexlor_core::detail
