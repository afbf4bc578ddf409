// The argument forms of the Plot methods: colours, graph elements, palettes,
// coordinate lists and x values with datetimes. NumPy arrays are read through
// the buffer protocol, and only when the host has already imported NumPy;
// the module never imports it itself.
#pragma once

#include <cstdint>
#include <optional>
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

// x values: numbers (f32) or times (f64 seconds since 1970-01-01 UTC; NaN for
// NumPy's not-a-time).
struct XCoords {
    bool is_time = false;
    std::vector<float> numeric;
    std::vector<double> seconds;

    static XCoords from(PyObject* o, const char* what);
};

// x values ready for the engine, and the x epoch that storing them needs when
// the plot has none yet. The epoch is committed only once the trace is added,
// so a failed call leaves the plot as it was.
struct ResolvedX {
    std::vector<float> values;
    std::optional<double> new_epoch;
};
// Numbers need a plot without an x epoch; times take the plot's epoch or, on a
// plot without 2D traces, the UTC midnight of the first valid sample's day.
// Otherwise ValueError "cannot mix datetime and numeric x on one plot".
ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs);
// Stores the epoch that resolve_x asked for, if any.
inline void commit_x(vexlor_core::Plot& plot, const ResolvedX& x) {
    if (x.new_epoch) plot.x_epoch = x.new_epoch;
}

}  // namespace vexlor_py
