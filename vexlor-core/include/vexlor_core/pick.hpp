// Picking and hover: what lies under a pixel of a plot's frame. The
// operations are Plot members (plot.hpp): pick (nearest graph or scatter
// node), pick_edge (nearest graph edge), pick_element (a node within its
// radius, else an edge), drag_node (moves a 2D graph node by a pixel delta,
// the camera pan keeping the rest of the graph still) and hover2d_snap (the
// sample x the 2D crosshair snaps to).
//
// Results are flat indices: nodes and edges numbered across traces in trace
// order, hidden and muted traces keeping their numbers (on a 3D plot only
// Scatter3d and Graph3d nodes and Graph3d edges are numbered). Only shown
// traces are hit. Distances are compared squared and a candidate replaces
// the best when it is nearer or equally near, so the last of equally near
// candidates wins; hover2d_snap keeps the first.
#pragma once

#include <cstddef>

#include "vexlor_core/trace.hpp"

namespace vexlor_core {

class Plot;

// Squared distance from point (px, py) to the segment (ax, ay)-(bx, by), in
// f32: to the nearest point of the segment, or to A when A and B coincide.
float segment_dist2(float px, float py, float ax, float ay, float bx, float by);

}  // namespace vexlor_core
