// Argument pieces shared by the graph and 3D methods of Plot: (x, y, z)
// points from three coordinate lists, lists of colours and of waypoints.
#pragma once

#include <optional>
#include <vector>

#include "args.hpp"
#include "vexlor_bind/series_ops.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// (xs[i], ys[i], zs[i]) up to the shortest of the three; extra values are ignored.
inline std::vector<vexlor_core::P3> zip3(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs) {
    return vexlor_bind::zip3(xs, ys, zs);
}

// A sequence of colours, each a ColorArg (names are checked later, by rgb()).
std::vector<ColorArg> to_color_list(PyObject* o, const char* what);
// None or absent: none; else the sequence of colours.
std::optional<std::vector<ColorArg>> opt_color_list(PyObject* o, const char* what);
// The RGB of each colour in order; the first name that is no colour raises ValueError.
std::vector<vexlor_core::Rgb> rgb_list(const std::vector<ColorArg>& colors);
std::optional<std::vector<vexlor_core::Rgb>> rgb_list(const std::optional<std::vector<ColorArg>>& colors);

// A sequence of per-edge sequences of (x, y) tuples.
std::vector<std::vector<vexlor_core::P2>> to_routes(PyObject* o, const char* what);

}  // namespace vexlor_py
