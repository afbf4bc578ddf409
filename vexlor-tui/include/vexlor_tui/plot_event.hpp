// What the viewer state reports after handling an input event, for the
// program's event hook (follow mode, dag, the example scenes).
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_tui {

struct PlotEvent {
    // The 2D x window changed ("[", "]", "r", the wheel, or the release of a
    // range-slider press), in x values; none when it was cleared.
    struct XWindowChanged {
        std::optional<vexlor_core::Window> window;
        friend bool operator==(const XWindowChanged&, const XWindowChanged&) = default;

        // The plot's x window.
        static XWindowChanged of(const vexlor_core::Plot& plot) { return {plot.x_window}; }
    };
    // A click with element picking off: the flat node index under it, if any.
    struct NodeClicked {
        std::optional<std::size_t> node;
        friend bool operator==(const NodeClicked&, const NodeClicked&) = default;
    };
    // A click with element picking on: the node or edge under it, if any.
    struct ElementClicked {
        std::optional<vexlor_core::Element> element;
        friend bool operator==(const ElementClicked&, const ElementClicked&) = default;
    };
    // The element under the pointer changed; none when the pointer left it.
    struct HoverChanged {
        std::optional<vexlor_core::Element> element;
        friend bool operator==(const HoverChanged&, const HoverChanged&) = default;
    };
    // A legend row toggled a trace's muted flag; `was_muted` is the flag
    // before the toggle (true: the trace shows again).
    struct LegendToggled {
        std::size_t trace = 0;
        bool was_muted = false;
        friend bool operator==(const LegendToggled&, const LegendToggled&) = default;
    };
    // A dragged 2D graph node was released at (x, y), in layout units.
    struct NodeMoved {
        std::size_t node = 0;
        float x = 0.0f;
        float y = 0.0f;
        friend bool operator==(const NodeMoved&, const NodeMoved&) = default;
    };

    using Kind = std::variant<XWindowChanged, NodeClicked, ElementClicked, HoverChanged, LegendToggled, NodeMoved>;
    Kind kind;

    friend bool operator==(const PlotEvent&, const PlotEvent&) = default;
};

}  // namespace vexlor_tui
