// The small one-byte enumerations of the chart model and their keyword tables
// (the words by which the front ends name each value).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vexlor_core/color.hpp"

namespace vexlor_core {

// The y axis a 2D series is drawn against: left, inner right, outer right.
enum class YAxis : std::uint8_t { Y, Y2, Y3 };
// Outline of a 2D graph node box.
enum class NodeShape : std::uint8_t { Rounded, Box, Ellipse, Diamond };
// Mark of a point or 3D node.
enum class Shape : std::uint8_t { Disc, Ring, Square, Triangle, Diamond, DiamondOpen, Dot, Star };
// Legend swatch.
enum class Swatch : std::uint8_t { Square, Line, Disc, Ring, Star };
// How a Line2d joins consecutive samples.
enum class StepMode : std::uint8_t { Linear, Pre, Post, Mid };
// Bars and boxes stand on the x axis (Vertical) or lie along the y axis.
enum class Orientation : std::uint8_t { Vertical, Horizontal };
// How bar series at equal positions share them.
enum class BarMode : std::uint8_t { Overlay, Group, Stack };
// Row order of the crosshair readout.
enum class ReadoutOrder : std::uint8_t { Traces, Descending, Ascending };
// Corner of the legend box.
enum class LegendCorner : std::uint8_t { TopRight, TopLeft };
// Part of the range-slider strip.
enum class SliderPart : std::uint8_t { Left, Right, Window, Track };
// What one drag axis drives.
enum class CameraControl : std::uint8_t { Yaw, Pitch, PanX, PanY, Zoom, Off };

template <class E>
struct Keyword {
    std::string_view word;
    E value;
};

// Keyword table of an enumeration; the first word of each value is its
// canonical name. Specialised for every enumeration above and Colormap.
template <class E>
std::span<const Keyword<E>> keywords();
template <>
std::span<const Keyword<YAxis>> keywords<YAxis>();
template <>
std::span<const Keyword<NodeShape>> keywords<NodeShape>();
template <>
std::span<const Keyword<Shape>> keywords<Shape>();
template <>
std::span<const Keyword<Swatch>> keywords<Swatch>();
template <>
std::span<const Keyword<Colormap>> keywords<Colormap>();
template <>
std::span<const Keyword<StepMode>> keywords<StepMode>();
template <>
std::span<const Keyword<Orientation>> keywords<Orientation>();
template <>
std::span<const Keyword<BarMode>> keywords<BarMode>();
template <>
std::span<const Keyword<ReadoutOrder>> keywords<ReadoutOrder>();
template <>
std::span<const Keyword<LegendCorner>> keywords<LegendCorner>();
template <>
std::span<const Keyword<SliderPart>> keywords<SliderPart>();
template <>
std::span<const Keyword<CameraControl>> keywords<CameraControl>();

// The value named by `word` (exact, case-sensitive), or none.
template <class E>
std::optional<E> parse_keyword(std::string_view word) {
    for (const auto& k : keywords<E>())
        if (k.word == word) return k.value;
    return std::nullopt;
}

// The canonical keyword of a value.
template <class E>
std::string_view keyword_of(E value) {
    for (const auto& k : keywords<E>())
        if (k.value == value) return k.word;
    return {};
}

// A drag axis binding read from a keyword; a leading "-" marks it inverted.
struct ControlBinding {
    CameraControl control = CameraControl::Off;
    bool inverted = false;
};
std::optional<ControlBinding> parse_control_binding(std::string_view word);

}  // namespace vexlor_core
