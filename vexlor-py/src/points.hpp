// Argument pieces shared by the graph and 3D methods of Plot: lists of
// colours and of waypoints.
#pragma once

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

// A sequence of per-edge sequences of (x, y) tuples.
std::vector<std::vector<vexlor_core::P2>> to_routes(PyObject* o, const ArgName& what);

}  // namespace vexlor_py
