// The argument forms of the Plot methods: colours, graph elements, palettes,
// coordinate lists and x values with datetimes. NumPy arrays are read through
// the buffer protocol, and only when the host has already imported NumPy;
// the module never imports it itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "py.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// A colour: an (r, g, b) tuple of ints 0..255, or a text such as "#e63c78" or "red".
struct ColorArg {
    std::variant<vexlor_core::Rgb, std::string> value;

    // Tries the tuple, then the text; TypeError naming both forms otherwise.
    static ColorArg from(PyObject* o, const char* what);
    // The RGB triple; a text that is no colour raises ValueError with the colour message.
    vexlor_core::Rgb rgb() const;
};

// A graph element: an int (a node's flat index) or a (kind, index) tuple.
struct ElementArg {
    std::variant<std::size_t, std::pair<std::string, std::size_t>> value;

    static ElementArg from(PyObject* o, const char* what);
};
// None for none; a kind other than "node" or "edge" raises ValueError.
std::optional<vexlor_core::Element> to_element(const std::optional<ElementArg>& element);

// A palette: a built-in palette name, or a sequence of colours.
struct ColorwayArg {
    std::variant<std::string, std::vector<ColorArg>> value;

    static ColorwayArg from(PyObject* o, const char* what);
};

// True when the host has imported NumPy (a look into sys.modules; never fails).
bool numpy_loaded();

// A list of f32 from a 1-D float32/float64 NumPy array (read in bulk) or any
// sequence of numbers. A str, a non-sequence, an element that is no number,
// and NumPy datetime values (which would read as huge counts) raise TypeError.
std::vector<float> to_coords(PyObject* o, const char* what);
// The same forms and refusals as to_coords, the values read to f64: values
// that go onto a 2D axis, stored as offsets from its origin.
std::vector<double> to_values(PyObject* o, const char* what);

// The value origin a 2D axis counts from once a call's values are on it, and
// whether the call moves it there (fixes or moves it). Committed only once
// the trace is added or grown, so a failed call leaves the plot as it was.
struct AxisOrigin {
    vexlor_core::Axis2d axis = vexlor_core::Axis2d::X;
    double origin = 0.0;
    bool fixes = false;

    // Each value as its correctly rounded f32 offset from the origin.
    std::vector<float> offsets(std::span<const double> values) const;
    // Moves the plot's axis to the origin when the call does.
    void commit(vexlor_core::Plot& plot) const {
        if (fixes) plot.rebase_origin(axis, origin);
    }
};
// The origin of `axis` once the lists (in order) are on it: the fixed one,
// else the one the first value that fixes an origin fixes (Plot::origin_to_fix);
// an axis no value fixes stays unfixed (origin 0).
AxisOrigin axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis,
                       std::initializer_list<std::span<const double>> lists);
// The same for values appended to a series: a fixed origin moves to the last
// finite value once that and the newest value of every series on the axis
// (Plot::newest_values) lie 2^20 or more from it (followed_origin), so the
// newest values of a growing series stay precise.
AxisOrigin grown_axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis, std::span<const double> values);

// x values: numbers (f64, unrounded) or times (f64 seconds since 1970-01-01
// UTC; NaN for NumPy's not-a-time).
struct XCoords {
    bool is_time = false;
    std::vector<double> numeric;
    std::vector<double> seconds;

    static XCoords from(PyObject* o, const char* what);
};

// Positions ready for the engine, with the epoch that storing them needs when
// the plot has none yet, and the origin of numbers. Both are committed only
// once the trace is added, so a failed call leaves the plot as it was.
struct ResolvedX {
    std::vector<float> values;
    std::optional<double> new_epoch;
    AxisOrigin origin;
};
// Positions on `axis`: x, or a y axis for the positions of horizontal bars.
// Numbers need an axis without an epoch (x_epoch, or y_epoch on the primary
// y axis) and become offsets from the axis's origin (axis_origin); times take
// the axis's epoch or, on a plot without 2D traces, the UTC midnight of the
// first valid sample's day, and only x and the primary y axis take them.
// Otherwise ValueError "cannot mix datetime and numeric x on one plot", or
// that datetime positions go on the primary y axis.
ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs, vexlor_core::Axis2d axis = vexlor_core::Axis2d::X);
// Stores the epoch and the origin that resolve_x asked for, if any.
inline void commit_x(vexlor_core::Plot& plot, const ResolvedX& x) {
    if (x.new_epoch) (x.origin.axis == vexlor_core::Axis2d::Y ? plot.y_epoch : plot.x_epoch) = x.new_epoch;
    x.origin.commit(plot);
}

}  // namespace vexlor_py
