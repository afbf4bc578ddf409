// Growing and restyling series after they were added: extend,
// extend_values, error bars, per-point styles, dashes and visibility.
#include <fmt/format.h>

#include <algorithm>

#include "args.hpp"
#include "convert.hpp"
#include "method_support.hpp"
#include "plot_methods.hpp"
#include "vexlor_bind/series_ops.hpp"

namespace vexlor_py {

namespace {

using methods::Borrow;
using methods::call;
using methods::none;
using vexlor_core::Plot;

void raise_if(const std::expected<void, vexlor_bind::BindError>& r) {
    if (!r) bind_to_py(r.error());
}

std::size_t handle_arg(PyObject* o, const char* what) { return to_usize(o, what); }

// A list of numbers, or none for an absent or None argument (an empty list).
std::vector<float> numbers_or_empty(PyObject* o, const char* what) {
    if (o == nullptr || is_none(o)) return {};
    if (PyUnicode_Check(o)) type_error(fmt::format("{} must be a sequence of numbers, not str", what));
    std::vector<float> out;
    out.reserve(sequence_length(o, what));
    for_each_item(o, what, [&](PyObject* item, std::size_t) { out.push_back(to_f32(item, what)); });
    return out;
}

PyObject* extend(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"xs"}, {"ys"}, {"zs", true}};
    return call<Borrow::Exclusive>("extend", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        refuse_none(a[1], "xs");
        auto xs = XCoords::from(a[1], "xs");
        refuse_none(a[2], "ys");
        const auto ys = Numbers::from(a[2], "ys");
        std::optional<Numbers> zs;
        if (a[3] != nullptr && !is_none(a[3])) zs = Numbers::from(a[3], "zs");

        // Where the values go: a 2D series' positions and values onto their
        // axes as offsets (bar heights count from zero), anything else as it
        // is (3D points; a kind that cannot grow is refused below).
        std::optional<vexlor_core::Axis2d> x_axis, y_axis;
        if (handle < plot.traces.size()) {
            const vexlor_core::Trace& t = plot.traces[handle];
            const auto value_axis = vexlor_core::axis_2d(t.axis());
            if (t.as<vexlor_core::Scatter2d>() || t.as<vexlor_core::Line2d>()) {
                x_axis = vexlor_core::Axis2d::X;
                y_axis = value_axis;
            } else if (const auto* bar = t.as<vexlor_core::Bar2d>()) {
                x_axis = bar->orientation == vexlor_core::Orientation::Vertical ? vexlor_core::Axis2d::X : value_axis;
            }
        }
        // Numbers count as offsets from the plot's epoch (so a 3D trace can
        // grow on a plot whose 2D series use dates); times set the epoch.
        // A 2D series given no zs always grows, so its axes may move first;
        // anything else moves only once extend took it.
        const bool grows_2d = x_axis && !zs;
        ResolvedX x;
        if (xs.is_time) {
            x = resolve_x(plot, std::move(xs), x_axis.value_or(vexlor_core::Axis2d::X));
        } else if (x_axis && !(*x_axis == vexlor_core::Axis2d::X ? plot.x_epoch : plot.y_epoch)) {
            x.origin = grown_axis_origin(plot, *x_axis, xs.numeric);
        }
        AxisOrigin y;
        if (y_axis) y = grown_axis_origin(plot, *y_axis, ys);
        if (grows_2d) {
            commit_x(plot, x);
            y.commit(plot);
        }
        if (grows_2d && !xs.is_time) {
            // Numbers are converted once, straight onto the ends of the
            // series' lists (the trace is one that grows so: no error).
            // Storage grows geometrically, so that many small appends copy
            // the series a few times, not once each.
            const auto r = plot.extend_xy_by(handle, [&](std::vector<float>& to_x, std::vector<float>& to_y) {
                xs.numeric.append_offsets(x.origin.origin, to_x);
                ys.append_offsets(y.origin, to_y);
            });
            if (!r) trace_to_py(r.error());
            return none();
        }
        const bool grows_3d =
            handle < plot.traces.size() && zs && !xs.is_time &&
            (plot.traces[handle].as<vexlor_core::Scatter3d>() || plot.traces[handle].as<vexlor_core::Line3d>());
        if (grows_3d) {
            // 3D points are written once, straight onto the end of the series' list.
            const auto r = plot.extend_pts_by(
                handle, [&](std::vector<vexlor_core::P3>& to) { append_zip3(xs.numeric, ys, *zs, to); });
            if (!r) trace_to_py(r.error());
            return none();
        }
        if (!xs.is_time) x.values = x.origin.offsets(xs.numeric);
        std::optional<std::vector<float>> z_values;
        if (zs) z_values = zs->offsets(0.0);
        raise_if(vexlor_bind::extend(plot, handle, x.values, y.offsets(ys),
                                     z_values ? std::optional<std::span<const float>>(*z_values) : std::nullopt));
        if (!grows_2d) commit_x(plot, x);
        return none();
    });
}

PyObject* extend_values(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"values"}};
    return call<Borrow::Exclusive>("extend_values", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        refuse_none(a[1], "values");
        const auto values = Numbers::from(a[1], "values");
        // A histogram's values lie on x.
        const bool hist = handle < plot.traces.size() && plot.traces[handle].as<vexlor_core::Histogram2d>();
        const AxisOrigin x = hist ? grown_axis_origin(plot, vexlor_core::Axis2d::X, values) : AxisOrigin{};
        // A histogram always grows, so its axis may move first; anything
        // else is refused with the plot as it was.
        x.commit(plot);
        if (hist) {
            // Converted once, straight onto the end of the histogram's list.
            const auto r =
                plot.extend_values_by(handle, [&](std::vector<float>& to) { values.append_offsets(x.origin, to); });
            if (!r) trace_to_py(r.error());
            return none();
        }
        raise_if(vexlor_bind::extend_values(plot, handle, x.offsets(values)));
        return none();
    });
}

PyObject* set_error_bars(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"y_plus", true}, {"y_minus", true}, {"x_plus", true}, {"x_minus", true}};
    return call<Borrow::Exclusive>("set_error_bars", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        auto y_plus = numbers_or_empty(a[1], "y_plus");
        auto y_minus = numbers_or_empty(a[2], "y_minus");
        auto x_plus = numbers_or_empty(a[3], "x_plus");
        auto x_minus = numbers_or_empty(a[4], "x_minus");
        auto y = vexlor_bind::error_bars(std::move(y_plus), std::move(y_minus));
        auto x = vexlor_bind::error_bars(std::move(x_plus), std::move(x_minus));
        raise_if(vexlor_bind::set_error_bars(plot, handle, std::move(x), std::move(y)));
        return none();
    });
}

PyObject* set_point_styles(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"colors", true}, {"sizes", true}, {"shapes", true}};
    return call<Borrow::Exclusive>("set_point_styles", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        std::vector<ColorArg> colors;
        if (a[1] != nullptr && !is_none(a[1])) {
            if (PyUnicode_Check(a[1])) type_error("colors must be a sequence of colours, not str");
            for_each_item(a[1], "colors",
                          [&](PyObject* item, std::size_t) { colors.push_back(ColorArg::from(item, "colors")); });
        }
        const auto sizes = numbers_or_empty(a[2], "sizes");
        std::vector<std::string> shapes;
        if (a[3] != nullptr && !is_none(a[3])) shapes = to_string_list(a[3], "shapes");
        // Colours first: a bad colour word is reported before a bad shape word.
        std::vector<vexlor_core::Rgb> rgb;
        rgb.reserve(colors.size());
        for (const auto& c : colors) rgb.push_back(c.rgb());
        raise_if(vexlor_bind::set_point_styles(plot, handle, std::move(rgb), sizes, shapes));
        return none();
    });
}

PyObject* set_line_dash(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"trace"}, {"dash"}};
    return call<Borrow::Exclusive>("set_line_dash", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "trace");
        std::optional<std::pair<float, float>> dash;
        if (!is_none(a[1])) {
            const auto items = tuple_items(a[1], "dash", 2);
            dash = std::pair{to_f32(items[0], "dash"), to_f32(items[1], "dash")};
        }
        if (auto r = plot.set_line_dash(handle, dash); !r) trace_to_py(r.error());
        return none();
    });
}

PyObject* set_visible(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"visible"}};
    return call<Borrow::Exclusive>("set_visible", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        const bool visible = to_flag(a[1], "visible");
        const auto changed = plot.set_visible(handle, visible);
        if (!changed) value_error(fmt::format("unknown trace handle {}", handle));
        return py_bool(*changed);
    });
}

const PyMethodDef METHODS[] = {
    {"extend", as_method<extend>(), METH_VARARGS | METH_KEYWORDS,
     "extend($self, handle, xs, ys, zs=None)\n--\n\n"
     "Append points to a series: (xs, ys) to a 2D scatter, line, step or bar series, (xs, ys, zs) to a\n"
     "3D scatter or line. Costs time in the appended data only. Graphs, surfaces, meshes, boxes,\n"
     "heatmaps and histograms cannot grow point by point (histograms take extend_values)."},
    {"extend_values", as_method<extend_values>(), METH_VARARGS | METH_KEYWORDS,
     "extend_values($self, handle, values)\n--\n\n"
     "Append observations to a histogram; its bins are solved again from the whole sample."},
    {"set_error_bars", as_method<set_error_bars>(), METH_VARARGS | METH_KEYWORDS,
     "set_error_bars($self, handle, y_plus=None, y_minus=None, x_plus=None, x_minus=None)\n--\n\n"
     "Set the error bars of a 2D scatter or line series; no minus list means symmetric bars, no plus\n"
     "list no bars on that axis. Every call replaces both axes."},
    {"set_point_styles", as_method<set_point_styles>(), METH_VARARGS | METH_KEYWORDS,
     "set_point_styles($self, handle, colors=None, sizes=None, shapes=None)\n--\n\n"
     "Per-point colours, marker sizes and shapes (disc, ring, square, triangle, diamond,\n"
     "diamond-open, dot, star) of a 2D scatter; a channel left out returns to the series' style."},
    {"set_line_dash", as_method<set_line_dash>(), METH_VARARGS | METH_KEYWORDS,
     "set_line_dash($self, trace, dash)\n--\n\n"
     "Dash a line or step series with (on, off) pixel lengths, or None for solid."},
    {"set_visible", as_method<set_visible>(), METH_VARARGS | METH_KEYWORDS,
     "set_visible($self, handle, visible)\n--\n\n"
     "Show or hide a series; True when that changed. A hidden series keeps its handle and colour."},
};

}  // namespace

PlotMethodGroup plot_data_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py
