// Argument pieces shared by the graph and 3D methods of Plot: lists of
// colours and of waypoints.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "args.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// A sequence of colours, each a ColorArg (names are checked later, by rgb()).
std::vector<ColorArg> to_color_list(PyObject* o, const ArgName& what);
// None or absent: none; else the sequence of colours.
std::optional<std::vector<ColorArg>> opt_color_list(PyObject* o, const ArgName& what);
// The RGB of each colour in order; the first name that is no colour raises ValueError.
std::vector<vexlor_core::Rgb> rgb_list(const std::vector<ColorArg>& colors);
std::optional<std::vector<vexlor_core::Rgb>> rgb_list(const std::optional<std::vector<ColorArg>>& colors);

// One (x, y) route waypoint as given.
using Waypoint = std::array<double, 2>;
// A sequence of per-edge sequences of (x, y) tuples.
std::vector<std::vector<Waypoint>> to_routes(PyObject* o, const ArgName& what);
// The routes as offsets from a 2D graph's origins (x from origin[0], y from origin[1]).
std::vector<std::vector<vexlor_core::P2>> route_offsets(const std::vector<std::vector<Waypoint>>& routes,
                                                        const vexlor_core::Origin3& origin);

}  // namespace vexlor_py
