/*
 * Holds one table per enum that maps the words a setting may use to its values, with several words
 * sharing one value where synonyms are accepted, and exposes each table through a keywords<T>()
 * specialization. parse_control_binding builds on the camera-control table, reading a leading
 * minus as inversion before the lookup.
 */
#include "vexlor_core/enums.hpp"

#include <array>

namespace vexlor_core {

namespace {
using enum YAxis;
// Y, Y2 and Y3 are unqualified through the using-enum declaration above. Each array's declared
// size must match its entries: more entries fail to compile, and fewer would leave
// value-initialized entries at the end of the span.
constexpr std::array<Keyword<YAxis>, 3> Y_AXIS = {{{"y", Y}, {"y2", Y2}, {"y3", Y3}}};
// The tables are separate per enum, so one word may name different values: "square" is Box here
// but Square in SHAPE and SWATCH, and "circle" is Ellipse here but Disc in SWATCH.
constexpr std::array<Keyword<NodeShape>, 9> NODE_SHAPE = {{
    {"rounded", NodeShape::Rounded},
    {"box", NodeShape::Box},
    {"rect", NodeShape::Box},
    {"rectangle", NodeShape::Box},
    {"square", NodeShape::Box},
    {"ellipse", NodeShape::Ellipse},
    {"oval", NodeShape::Ellipse},
    {"circle", NodeShape::Ellipse},
    {"diamond", NodeShape::Diamond},
}};
constexpr std::array<Keyword<Shape>, 8> SHAPE = {{
    {"disc", Shape::Disc},
    {"ring", Shape::Ring},
    {"square", Shape::Square},
    {"triangle", Shape::Triangle},
    {"diamond", Shape::Diamond},
    {"diamond-open", Shape::DiamondOpen},
    {"dot", Shape::Dot},
    {"star", Shape::Star},
}};
constexpr std::array<Keyword<Swatch>, 7> SWATCH = {{
    {"square", Swatch::Square},
    {"chip", Swatch::Square},
    {"line", Swatch::Line},
    {"disc", Swatch::Disc},
    {"circle", Swatch::Disc},
    {"ring", Swatch::Ring},
    {"star", Swatch::Star},
}};
constexpr std::array<Keyword<Colormap>, 2> COLORMAP = {{{"viridis", Colormap::Viridis}, {"plasma", Colormap::Plasma}}};
constexpr std::array<Keyword<StepMode>, 4> STEP_MODE = {{
    {"linear", StepMode::Linear},
    {"pre", StepMode::Pre},
    {"post", StepMode::Post},
    {"mid", StepMode::Mid},
}};
constexpr std::array<Keyword<Orientation>, 4> ORIENTATION = {{
    {"vertical", Orientation::Vertical},
    {"v", Orientation::Vertical},
    {"horizontal", Orientation::Horizontal},
    {"h", Orientation::Horizontal},
}};
constexpr std::array<Keyword<BarMode>, 3> BAR_MODE = {{
    {"overlay", BarMode::Overlay},
    {"group", BarMode::Group},
    {"stack", BarMode::Stack},
}};
constexpr std::array<Keyword<ReadoutOrder>, 3> READOUT_ORDER = {{
    {"traces", ReadoutOrder::Traces},
    {"descending", ReadoutOrder::Descending},
    {"ascending", ReadoutOrder::Ascending},
}};
constexpr std::array<Keyword<LegendCorner>, 2> LEGEND_CORNER = {{
    {"top-right", LegendCorner::TopRight},
    {"top-left", LegendCorner::TopLeft},
}};
constexpr std::array<Keyword<SliderPart>, 4> SLIDER_PART = {{
    {"left", SliderPart::Left},
    {"right", SliderPart::Right},
    {"window", SliderPart::Window},
    {"track", SliderPart::Track},
}};
// "off" is a word like the others, so "-off" parses as Off with inverted set.
constexpr std::array<Keyword<CameraControl>, 6> CAMERA_CONTROL = {{
    {"yaw", CameraControl::Yaw},
    {"pitch", CameraControl::Pitch},
    {"pan_x", CameraControl::PanX},
    {"pan_y", CameraControl::PanY},
    {"zoom", CameraControl::Zoom},
    {"off", CameraControl::Off},
}};
}  // namespace

// Every specialization returns a span over a namespace-scope constexpr table, so the span stays
// valid for the life of the program.
template <>
std::span<const Keyword<YAxis>> keywords<YAxis>() {
    return Y_AXIS;
}
template <>
std::span<const Keyword<NodeShape>> keywords<NodeShape>() {
    return NODE_SHAPE;
}
template <>
std::span<const Keyword<Shape>> keywords<Shape>() {
    return SHAPE;
}
template <>
std::span<const Keyword<Swatch>> keywords<Swatch>() {
    return SWATCH;
}
template <>
std::span<const Keyword<Colormap>> keywords<Colormap>() {
    return COLORMAP;
}
template <>
std::span<const Keyword<StepMode>> keywords<StepMode>() {
    return STEP_MODE;
}
template <>
std::span<const Keyword<Orientation>> keywords<Orientation>() {
    return ORIENTATION;
}
template <>
std::span<const Keyword<BarMode>> keywords<BarMode>() {
    return BAR_MODE;
}
template <>
std::span<const Keyword<ReadoutOrder>> keywords<ReadoutOrder>() {
    return READOUT_ORDER;
}
template <>
std::span<const Keyword<LegendCorner>> keywords<LegendCorner>() {
    return LEGEND_CORNER;
}
template <>
std::span<const Keyword<SliderPart>> keywords<SliderPart>() {
    return SLIDER_PART;
}
template <>
std::span<const Keyword<CameraControl>> keywords<CameraControl>() {
    return CAMERA_CONTROL;
}

// Only one leading minus is stripped: "-yaw" gives {Yaw, inverted}, "yaw" gives {Yaw, not
// inverted}, and "--yaw" passes "-yaw" on to parse_keyword. Any word parse_keyword rejects yields
// nullopt.
std::optional<ControlBinding> parse_control_binding(std::string_view word) {
    bool inverted = false;
    if (!word.empty() && word.front() == '-') {
        inverted = true;
        word.remove_prefix(1);
    }
    auto c = parse_keyword<CameraControl>(word);
    if (!c) return std::nullopt;
    return ControlBinding{*c, inverted};
}

}  // namespace vexlor_core
