// What a chart subcommand asks the chart builder (and follow mode) to build.
//
// Consumed by: vexlor::build::build_plot, follow mode, and the entry, which
// takes it from the parsed subcommand (its kind() in vexlor/cli.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "vexlor_core/enums.hpp"

namespace vexlor::build {

namespace kind {
// A histogram of the first series; `bins` and `bin_width` are never both set.
struct Hist {
    std::optional<std::size_t> bins;
    std::optional<double> bin_width;
};
struct Line {};
struct Scatter {};
// Bars; `mode` is Stack for --stack, Group for --group, else Overlay.
struct Bar {
    bool horizontal = false;
    vexlor_core::BarMode mode = vexlor_core::BarMode::Overlay;
};
struct Step {};
struct Box {};
}  // namespace kind

using ChartKind = std::variant<kind::Hist, kind::Line, kind::Scatter, kind::Bar, kind::Step, kind::Box>;

}  // namespace vexlor::build
