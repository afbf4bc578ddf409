#include "vexlor/build.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/origin.hpp"

namespace vexlor::build {
namespace {

using vexlor_core::Origin3;
using vexlor_core::Plot;
using vexlor_core::YAxis;

constexpr float LINE_WIDTH = 2.0f;
constexpr float MARK_SIZE = 1.8f;

vexlor_core::Bins bins_of(const kind::Hist& h) {
    if (h.bins) return vexlor_core::Bins::with_count(*h.bins);
    if (h.bin_width) return vexlor_core::Bins::with_width(*h.bin_width);
    return vexlor_core::Bins::automatic();
}

// The f32 offsets of `values` from `origin`, written on the worker pool.
std::vector<float> offsets_of(std::span<const double> values, double origin) {
    std::vector<float> out;
    vexlor_core::append_offsets(out, values, origin);
    return out;
}

// A copy of a converted column, made on the worker pool.
std::vector<float> copy_of(const std::vector<float>& v) {
    std::vector<float> out;
    vexlor_core::append_big<float>(out, v);
    return out;
}

// Lets a column of a taken table go once it is converted, so that a big
// table and the traces made from it are never both held whole; a table
// only read keeps its columns.
template <class Column>
void release(Column& values) {
    if constexpr (!std::is_const_v<Column>) std::vector<double>().swap(values);
}

// A column converted to offsets from the origin chosen from all its values.
struct Offsets {
    double origin = 0.0;
    std::vector<float> list;
};

template <class Column>
Offsets convert(Column& values) {
    Offsets out;
    out.origin = vexlor_core::choose_origin(values);
    out.list = offsets_of(values, out.origin);
    release(values);
    return out;
}

// One trace per series, in series order; `add` appends the trace for series
// k with its colour and name.
template <class TableRef, class Add>
void add_series(Plot& plot, TableRef& table, Add add) {
    for (std::size_t k = 0; k < table.ys.size(); ++k) {
        const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
        add(k, color, k < table.names.size() ? table.names[k] : std::nullopt);
    }
}

// One box trace with a group per series, labelled by the series names. The
// samples of every group count from one origin, chosen from all of them.
template <class TableRef>
void add_boxes(Plot& plot, TableRef& table) {
    std::size_t total = 0;
    for (const auto& s : table.ys) total += s.size();
    // The bulk of all samples, read where the origin rule reads a list of
    // `total` values, column by column.
    std::vector<double> sample(vexlor_core::bulk_reads(total));
    {
        std::size_t column = 0, first = 0;
        for (std::size_t j = 0; j < sample.size(); ++j) {
            const std::size_t i = vexlor_core::bulk_index(j, total);
            while (i >= first + table.ys[column].size()) first += table.ys[column++].size();
            sample[j] = table.ys[column][i - first];
        }
    }
    const double origin = vexlor_core::origin_of_bulk(vexlor_core::bulk_of_sample(sample));

    std::vector<float> samples;
    vexlor_core::resize_big(samples, total);
    std::vector<std::uint32_t> starts;
    std::vector<std::string> labels;
    starts.reserve(table.ys.size());
    labels.reserve(table.ys.size());
    std::size_t at = 0;
    for (std::size_t k = 0; k < table.ys.size(); ++k) {
        // Offsets are 32-bit; a table past 4 billion values would not fit in memory as floats anyway.
        starts.push_back(
            static_cast<std::uint32_t>(std::min<std::size_t>(at, std::numeric_limits<std::uint32_t>::max())));
        const std::size_t n = table.ys[k].size();
        vexlor_core::offsets_f32_on_pool(table.ys[k], origin, std::span<float>(samples).subspan(at, n));
        release(table.ys[k]);
        at += n;
        const auto& name = k < table.names.size() ? table.names[k] : std::nullopt;
        labels.push_back(name ? *name : fmt::format("col {}", k + 1));
    }
    const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
    plot.add_box2d(std::move(samples), std::move(starts), color, vexlor_core::Orientation::Vertical, std::nullopt,
                   YAxis::Y, Origin3{0.0, origin, 0.0});
    plot.x_categories = std::move(labels);
}

// The plot of `build_plot`. Each column is converted once, from the origin
// chosen from all its values; a table taken (not const) lets each column go
// once it is converted, so a big table is never held twice.
template <class TableRef>
vexlor_core::Plot build(const ChartKind& chart, TableRef& table) {
    Plot plot;
    const std::size_t nseries = table.ys.size();
    // The x column, converted once and shared by every series of the table
    // (moved into the last one, copied for the others), with its origin.
    Offsets x;
    const auto convert_x = [&] { x = convert(table.xs); };
    const auto xs_for = [&](std::size_t k) { return k + 1 == nseries ? std::move(x.list) : copy_of(x.list); };
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, kind::Line> || std::is_same_v<K, kind::Scatter> ||
                          std::is_same_v<K, kind::Step>) {
                plot.x_epoch = table.x_epoch;
                convert_x();
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    Offsets y = convert(table.ys[i]);
                    const Origin3 origin{x.origin, y.origin, 0.0};
                    if constexpr (std::is_same_v<K, kind::Line>)
                        plot.add_line2d(xs_for(i), std::move(y.list), c, LINE_WIDTH, name, YAxis::Y, origin);
                    else if constexpr (std::is_same_v<K, kind::Scatter>)
                        plot.add_scatter2d(xs_for(i), std::move(y.list), c, MARK_SIZE, name, YAxis::Y, origin);
                    else
                        plot.add_step2d(xs_for(i), std::move(y.list), c, LINE_WIDTH, vexlor_core::StepMode::Post, name,
                                        YAxis::Y, origin);
                });
            } else if constexpr (std::is_same_v<K, kind::Bar>) {
                // The positions (the x column) lie on the axis the bars
                // stand on, y for horizontal bars, with their origin and
                // date epoch; each series' heights lie on the other axis,
                // with an origin of their own.
                (k.horizontal ? plot.y_epoch : plot.x_epoch) = table.x_epoch;
                plot.barmode = k.mode;
                const auto orientation =
                    k.horizontal ? vexlor_core::Orientation::Horizontal : vexlor_core::Orientation::Vertical;
                convert_x();
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    Offsets h = convert(table.ys[i]);
                    const Origin3 origin =
                        k.horizontal ? Origin3{h.origin, x.origin, 0.0} : Origin3{x.origin, h.origin, 0.0};
                    plot.add_bar2d_oriented(xs_for(i), std::move(h.list), c, orientation, name, YAxis::Y, origin);
                });
            } else if constexpr (std::is_same_v<K, kind::Hist>) {
                // The histogram reads only the values; its x axis shows their
                // range, so a date x column's epoch does not apply.
                release(table.xs);
                add_series(plot, table, [&](std::size_t i, vexlor_core::Rgb c, const auto& name) {
                    Offsets v = convert(table.ys[i]);
                    plot.add_histogram2d(std::move(v.list), bins_of(k), c, name, YAxis::Y, Origin3{v.origin, 0.0, 0.0});
                });
            } else {
                static_assert(std::is_same_v<K, kind::Box>);
                release(table.xs);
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

vexlor_core::Plot build_plot(const ChartKind& chart, const input::Table& table) { return build(chart, table); }

vexlor_core::Plot build_plot(const ChartKind& chart, input::Table&& table) { return build(chart, table); }

}  // namespace vexlor::build
