#include "vexlor/build.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vexlor::build {
namespace {

using vexlor_core::Plot;
using vexlor_core::YAxis;

constexpr float LINE_WIDTH = 2.0f;
constexpr float MARK_SIZE = 1.8f;

vexlor_core::Bins bins_of(const kind::Hist& h) {
    if (h.bins) return vexlor_core::Bins::with_count(*h.bins);
    if (h.bin_width) return vexlor_core::Bins::with_width(*h.bin_width);
    return vexlor_core::Bins::automatic();
}

// One trace per series; `add` appends the trace for series k with its colour.
template <class Add>
void add_series(Plot& plot, const input::Table& table, Add add) {
    for (std::size_t k = 0; k < table.ys.size(); ++k) {
        const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
        add(k, color, k < table.names.size() ? table.names[k] : std::nullopt);
    }
}

// One box trace with a group per series, labelled by the series names.
// A table taken (not const) has each series released once copied, so that
// the table and the samples are never both held whole for long.
template <class TableRef>
void add_boxes(Plot& plot, TableRef& table) {
    std::vector<float> samples;
    std::size_t total = 0;
    for (const auto& s : table.ys) total += s.size();
    samples.reserve(total);
    std::vector<std::uint32_t> starts;
    std::vector<std::string> labels;
    starts.reserve(table.ys.size());
    labels.reserve(table.ys.size());
    for (std::size_t k = 0; k < table.ys.size(); ++k) {
        // Offsets are 32-bit; a table past 4 billion values would not fit in memory as floats anyway.
        starts.push_back(static_cast<std::uint32_t>(
            std::min<std::size_t>(samples.size(), std::numeric_limits<std::uint32_t>::max())));
        samples.insert(samples.end(), table.ys[k].begin(), table.ys[k].end());
        if constexpr (!std::is_const_v<TableRef>) std::vector<float>().swap(table.ys[k]);
        const auto& name = k < table.names.size() ? table.names[k] : std::nullopt;
        labels.push_back(name ? *name : fmt::format("col {}", k + 1));
    }
    const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
    plot.rebase_origin(vexlor_core::Axis2d::Y, table.schema.value_origin);
    plot.add_box2d(std::move(samples), std::move(starts), color, vexlor_core::Orientation::Vertical, std::nullopt,
                   YAxis::Y);
    plot.x_categories = std::move(labels);
}

// The plot of `build_plot`. A table taken (not const) has its columns moved
// into the traces (x is copied for every series but the last) instead of
// copied: a big table is then never held twice.
template <class TableRef>
vexlor_core::Plot build(const ChartKind& chart, TableRef& table) {
    Plot plot;
    const std::size_t nseries = table.ys.size();
    // The x values and the values of series i, moved when they are not needed again.
    const auto xs_for = [&](std::size_t i) -> std::vector<float> {
        if constexpr (!std::is_const_v<TableRef>)
            if (i + 1 == nseries) return std::move(table.xs);
        return table.xs;
    };
    const auto ys_for = [&](std::size_t i) -> std::vector<float> {
        if constexpr (!std::is_const_v<TableRef>) return std::move(table.ys[i]);
        return table.ys[i];
    };
    // The table's values count from its origins: the axes that carry them
    // take those origins before any trace is added.
    const auto xy_origins = [&] {
        plot.rebase_origin(vexlor_core::Axis2d::X, table.schema.x_origin);
        plot.rebase_origin(vexlor_core::Axis2d::Y, table.schema.value_origin);
    };
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, kind::Line>) {
                plot.x_epoch = table.x_epoch;
                xy_origins();
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    plot.add_line2d(xs_for(i), ys_for(i), c, LINE_WIDTH, name, YAxis::Y);
                });
            } else if constexpr (std::is_same_v<K, kind::Scatter>) {
                plot.x_epoch = table.x_epoch;
                xy_origins();
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    plot.add_scatter2d(xs_for(i), ys_for(i), c, MARK_SIZE, name, YAxis::Y);
                });
            } else if constexpr (std::is_same_v<K, kind::Step>) {
                plot.x_epoch = table.x_epoch;
                xy_origins();
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    plot.add_step2d(xs_for(i), ys_for(i), c, LINE_WIDTH, vexlor_core::StepMode::Post, name, YAxis::Y);
                });
            } else if constexpr (std::is_same_v<K, kind::Bar>) {
                // The positions (the x column) take their origin and date
                // epoch to the axis they lie on: y for horizontal bars. The
                // heights count from zero.
                if (k.horizontal) {
                    plot.y_epoch = table.x_epoch;
                    plot.rebase_origin(vexlor_core::Axis2d::Y, table.schema.x_origin);
                } else {
                    plot.x_epoch = table.x_epoch;
                    plot.rebase_origin(vexlor_core::Axis2d::X, table.schema.x_origin);
                }
                plot.barmode = k.mode;
                const auto orientation =
                    k.horizontal ? vexlor_core::Orientation::Horizontal : vexlor_core::Orientation::Vertical;
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    plot.add_bar2d_oriented(xs_for(i), ys_for(i), c, orientation, name, YAxis::Y);
                });
            } else if constexpr (std::is_same_v<K, kind::Hist>) {
                // The histogram reads only the values; its x axis shows their
                // range, so a date x column's epoch does not apply, and the
                // values' origin does.
                plot.rebase_origin(vexlor_core::Axis2d::X, table.schema.value_origin);
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    plot.add_histogram2d(ys_for(i), bins_of(k), c, name, YAxis::Y);
                });
            } else {
                static_assert(std::is_same_v<K, kind::Box>);
                add_boxes(plot, table);
            }
        },
        chart);
    return plot;
}

}  // namespace

input::XColumn x_column_of(const ChartKind& chart) {
    const bool values_only = std::holds_alternative<kind::Hist>(chart) || std::holds_alternative<kind::Box>(chart);
    return values_only ? input::XColumn::Drop : input::XColumn::Keep;
}

input::ValueOrigin value_origin_of(const ChartKind& chart) {
    return std::holds_alternative<kind::Bar>(chart) ? input::ValueOrigin::Zero : input::ValueOrigin::Shared;
}

vexlor_core::Plot build_plot(const ChartKind& chart, const input::Table& table) { return build(chart, table); }

vexlor_core::Plot build_plot(const ChartKind& chart, input::Table&& table) { return build(chart, table); }

}  // namespace vexlor::build
