// The argument forms of the Plot methods: colours, graph elements and
// palettes. Coordinate lists are numbers.hpp's, x values with dates
// times.hpp's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "convert.hpp"
#include "py.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// A colour: an (r, g, b) tuple of ints 0..255, or a text such as "#e63c78" or "red".
struct ColorArg {
    std::variant<vexlor_core::Rgb, std::string> value;

    // Tries the tuple, then the text; TypeError naming both forms otherwise.
    static ColorArg from(PyObject* o, const ArgName& what);
    // The RGB triple; a text that is no colour raises ValueError with the colour message.
    vexlor_core::Rgb rgb() const;
};

// A graph element: an int (a node's flat index) or a (kind, index) tuple.
struct ElementArg {
    std::variant<std::size_t, std::pair<std::string, std::size_t>> value;

    static ElementArg from(PyObject* o, const ArgName& what);
};
// None for none; a kind other than "node" or "edge" raises ValueError.
std::optional<vexlor_core::Element> to_element(const std::optional<ElementArg>& element);

// A palette: a built-in palette name, or a sequence of colours.
struct ColorwayArg {
    std::variant<std::string, std::vector<ColorArg>> value;

    static ColorwayArg from(PyObject* o, const ArgName& what);
};

}  // namespace vexlor_py
