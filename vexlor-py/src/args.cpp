/*
 * Converts Python arguments into the colour, element and palette variants. Each form keeps its raw
 * value, and colour text and element kinds are resolved only when asked for. A failed colour
 * extraction gives the reason the tuple form failed alongside the object's type.
 */
#include "args.hpp"

#include <fmt/format.h>

#include "convert.hpp"
#include "errors.hpp"
#include "vexlor_bind/helpers.hpp"

namespace vexlor_py {

namespace {

// Each variant's failure, for the message of a failed extraction.
std::string rgb_failure(PyObject* o) {
    // Returns an empty string when o is a valid (r, g, b) tuple, otherwise the first reason it is
    // not; (1, 2, 300) gives "channel 2 is outside 0..255".
    if (!PyTuple_Check(o)) return "not a tuple";
    if (PyTuple_Size(o) != 3) return fmt::format("a tuple of {} items", PyTuple_Size(o));
    for (Py_ssize_t i = 0; i < 3; ++i) {
        PyObject* c = PyTuple_GetItem(o, i);
        if (!PyIndex_Check(c)) return fmt::format("channel {} is {}, not an int", i, type_name(c));
        Ref index(PyNumber_Index(c));
        // A failed __index__, or an int too large for long, leaves -1, which is reported as out of
        // range. The Python error is cleared so that this reason is used instead.
        const long v = index ? PyLong_AsLong(index.get()) : -1;
        if (PyErr_Occurred()) PyErr_Clear();
        if (v < 0 || v > 255) return fmt::format("channel {} is outside 0..255", i);
    }
    return {};
}

}  // namespace

ColorArg ColorArg::from(PyObject* o, const ArgName& what) {
    const std::string rgb_reason = rgb_failure(o);
    if (rgb_reason.empty()) {
        std::uint8_t ch[3];
        for (Py_ssize_t i = 0; i < 3; ++i) {
            // The tuple was checked just above, so each channel converts and fits 0..255 without
            // loss.
            Ref index = owned(PyNumber_Index(PyTuple_GetItem(o, i)));
            ch[i] = static_cast<std::uint8_t>(PyLong_AsLong(index.get()));
        }
        return {vexlor_core::Rgb{ch[0], ch[1], ch[2]}};
    }
    // A str is accepted unparsed here; rgb() parses it when the colour is used.
    if (PyUnicode_Check(o)) return {to_string(o, what)};
    type_error(fmt::format("{} must be a colour: an (r, g, b) tuple of ints 0..255 ({}) or a str (not {})", what,
                           rgb_reason, type_name(o)));
}

vexlor_core::Rgb ColorArg::rgb() const {
    if (const auto* rgb = std::get_if<vexlor_core::Rgb>(&value)) return *rgb;
    auto parsed = vexlor_bind::parse_color(std::get<std::string>(value));
    if (!parsed) bind_to_py(parsed.error());
    return *parsed;
}

ElementArg ElementArg::from(PyObject* o, const ArgName& what) {
    // bool is an int subclass with __index__, so it is refused here; otherwise True would mean
    // node 1.
    if (PyIndex_Check(o) && !PyBool_Check(o)) return {to_usize(o, what)};
    if (PyTuple_Check(o) && PyTuple_Size(o) == 2 && PyUnicode_Check(PyTuple_GetItem(o, 0)) &&
        PyIndex_Check(PyTuple_GetItem(o, 1))) {
        std::string kind = to_string(PyTuple_GetItem(o, 0), what);
        return {std::pair{std::move(kind), to_usize(PyTuple_GetItem(o, 1), what)}};
    }
    type_error(fmt::format("{} must be a node index (a non-negative int) or a (kind, index) tuple, not {}", what,
                           type_name(o)));
}

std::optional<vexlor_core::Element> to_element(const std::optional<ElementArg>& element) {
    if (!element) return std::nullopt;
    if (const auto* index = std::get_if<std::size_t>(&element->value)) return vexlor_core::Element::node(*index);
    const auto& [kind, index] = std::get<std::pair<std::string, std::size_t>>(element->value);
    if (kind == "node") return vexlor_core::Element::node(index);
    if (kind == "edge") return vexlor_core::Element::edge(index);
    value_error(fmt::format("element kind must be 'node' or 'edge', got {}", vexlor_bind::quote(kind)));
}

ColorwayArg ColorwayArg::from(PyObject* o, const ArgName& what) {
    // A str is itself a sequence, so it is taken as a palette name before the sequence test.
    if (PyUnicode_Check(o)) return {to_string(o, what)};
    if (PySequence_Check(o)) {
        std::vector<ColorArg> colors;
        for_each_item(o, what,
                      [&](PyObject* item, std::size_t i) { colors.push_back(ColorArg::from(item, what.item(i))); });
        return {std::move(colors)};
    }
    type_error(fmt::format("{} must be a palette name (str) or a sequence of colours, not {}", what, type_name(o)));
}

}  // namespace vexlor_py
