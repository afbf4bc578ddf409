// The 3D scene pass: one pass over a depth buffer that draws the data
// frame's box, every shown 3D trace in handle order, the floor under
// surfaces, the hovered/selected highlights and the legend. Colours fade
// towards a dark blue with depth; marks and line widths grow with the frame
// width (mark scale). Nothing is sorted: the depth buffer resolves visibility.
//
// The pass runs inside render_at (render.hpp) for a plot with a 3D trace or
// without traces. This header holds what it is made of: the projection of
// the plot's frame, the scene state, and the per-kind drawers, exposed for
// tests and reuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/projection.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// Box and floor lines.
inline constexpr Rgb BOX_COLOR{70, 78, 96};
// The colour far data fades towards.
inline constexpr Rgb FADE_COLOR{26, 30, 44};
// Hovered and selected highlights.
inline constexpr Rgb HIGHLIGHT_COLOR{255, 255, 255};
// Depth of highlights and of the 3D legend: in front of everything.
inline constexpr float FRONT_DEPTH = -1e9f;

// State shared by every trace kind while one 3D frame is drawn.
struct Scene3d {
    Projector proj;
    float dmin = 0.0f;      // smallest view depth of the visible extent points (+inf when none)
    float drange = 0.001f;  // max(largest - smallest such depth, 0.001)
    float ms = 1.0f;        // mark scale of the frame width
    std::size_t node = 0;   // flat index of the next node (Scatter3d points, Graph3d nodes)
    std::size_t edge = 0;   // flat index of the next edge (Graph3d edges)
    std::optional<Element> selected;
    std::optional<Element> hovered;

    // Colour c pulled towards FADE_COLOR by 0.55 * the depth's position in
    // [dmin, dmin + drange] (clamped); channels truncated. A NaN position fades nothing.
    Rgb fade(Rgb c, float depth) const;
    bool is_selected_node(std::size_t k) const { return selected && selected->is_node() && selected->index == k; }
    bool is_hovered_node(std::size_t k) const { return hovered && hovered->is_node() && hovered->index == k; }
    bool is_selected_edge(std::size_t k) const { return selected && selected->is_edge() && selected->index == k; }
    bool is_hovered_edge(std::size_t k) const { return hovered && hovered->is_edge() && hovered->index == k; }
};

// The orthographic projection of a w x h frame of the plot (see
// projection.hpp): its data frame under its camera. `scale` is the frame's
// resolution relative to the full-size frame and only scales the pan; hit
// tests pass 1.0 and the full-resolution size.
Projector projector(const Plot& plot, std::size_t w, std::size_t h, double scale);
// The 3D points of shown traces that count for the data frame and the depth
// range, in handle order; points with a non-finite coordinate are left out.
std::vector<P3> visible_extent_points(const Plot& plot);

// The scene state of a w x h frame of `plot` at resolution `scale`: projector,
// depth range over the visible extent points, mark scale, counters at 0.
Scene3d make_scene3d(const Plot& plot, std::size_t w, std::size_t h, double scale);

// (frame x, frame y, depth) of every point, bit for bit what
// Projector::project gives one point: q[i] is set and ok[i] is 1 for a point
// whose three coordinates are finite; ok[i] is 0 (q[i] untouched) otherwise.
// q and ok are resized to the point count.
void project_points(const Projector& proj, std::span<const P3> points, std::vector<P3>& q,
                    std::vector<std::uint8_t>& ok);

// A one-pixel line between projected ends, exactly as Framebuffer::line; a
// segment too long to sample pixel by pixel (over 2^40 steps, e.g. data far
// outside pinned bounds) is first cut to the frame.
void line_segment(Framebuffer& fb, P3 a, P3 b, Rgb c);
// Discs of radius r sampled along a projected segment, one per pixel of its
// longer axis (n = max(ceil(max(|dx|, |dy|)), 1), n + 1 samples); depth
// interpolated from a[2] to b[2], or fixed at `fixed_depth` when given. Only
// samples whose disc can touch the frame are visited; non-finite ends draw nothing.
// A radius far wider than the frame draws as the smallest one that covers
// the frame from a sample near it (2 (w + h) + 8 pixels).
void disc_run(Framebuffer& fb, P3 a, P3 b, float r, Rgb c, std::optional<float> fixed_depth);

// The 12 edges of the data frame's box in BOX_COLOR.
void draw_box3d(Framebuffer& fb, const Scene3d& sc);
// The floor rectangle under surfaces, in BOX_COLOR.
void draw_floor3d(Framebuffer& fb, const Scene3d& sc);

// The trace drawers below draw in horizontal bands of rows on the worker
// pool, the same pixels whatever their number: `bands` of them, or with
// AUTO_BANDS as many as the work and the pool call for. A graph with labels
// is drawn in one go.
//
// Every shown 3D trace of the plot in handle order, hidden and muted ones
// only advancing the node and edge counters; true when a surface was drawn.
bool draw_traces3d(Framebuffer& fb, Scene3d& sc, const Plot& plot, unsigned bands = AUTO_BANDS);
// One Scatter3d trace (advances the node counter by its point count).
void draw_scatter3d(Framebuffer& fb, Scene3d& sc, const Scatter3d& t, unsigned bands = AUTO_BANDS);
// One Line3d trace; a point with a non-finite coordinate breaks the line.
void draw_line3d(Framebuffer& fb, const Scene3d& sc, const Line3d& t, unsigned bands = AUTO_BANDS);
// One Graph3d trace: edges, bordered marks, highlights, fitted labels
// (advances the node and edge counters).
void draw_graph3d(Framebuffer& fb, Scene3d& sc, const Graph3d& t, unsigned bands = AUTO_BANDS);
// The projected, lit and faded vertex of every grid point of a surface
// (row-major, len(xs) * len(ys) entries); none for a grid point with a
// non-finite x, y or z. Empty when the surface draws nothing (fewer than 2 x 2
// grid points, or fewer heights than grid points).
std::vector<std::optional<ShadedVertex>> shade_surface(const Scene3d& sc, const Surface3d& t);
// The projected, lit and faded vertex of every mesh vertex; none for a vertex
// with a non-finite coordinate. Normals sum the (unnormalised) face normals of
// the triangles whose three indices name finite vertices.
std::vector<std::optional<ShadedVertex>> shade_mesh(const Scene3d& sc, const Mesh3d& t);
// One Surface3d trace: lit cells, then the optional wireframe.
void draw_surface3d(Framebuffer& fb, const Scene3d& sc, const Surface3d& t, unsigned bands = AUTO_BANDS);
// One Mesh3d trace: lit triangles; triangles naming no vertex or a vertex with
// a non-finite coordinate are skipped.
void draw_mesh3d(Framebuffer& fb, const Scene3d& sc, const Mesh3d& t, unsigned bands = AUTO_BANDS);

}  // namespace vexlor_core
