// Growing and restyling series after they were added: extend,
// extend_values, error bars, per-point styles, dashes and visibility.
#include <fmt/format.h>

#include <algorithm>

#include "args.hpp"
#include "convert.hpp"
#include "method_support.hpp"
#include "numbers.hpp"
#include "plot_methods.hpp"
#include "points.hpp"
#include "times.hpp"
#include "vexlor_bind/series_ops.hpp"

namespace vexlor_py {

namespace {

using methods::Borrow;
using methods::call;
using methods::none;
using vexlor_core::Plot;

// Binds the Plot methods that change series already on a plot: appending points or histogram
// observations, replacing error bars, per-point colours, sizes and shapes, line dashes and
// visibility. Each wrapper runs inside call<Borrow::Exclusive>, which hands its lambda a mutable
// Plot and the Python arguments in the order of its Param table. Each lambda converts every
// argument before it calls into the plot. Failures from the bind layer go through raise_if to
// bind_to_py, and failures from the core Plot through trace_to_py or value_error. The METHODS
// table, returned by plot_data_methods, exposes each wrapper to Python with its docstring.
void raise_if(const std::expected<void, vexlor_bind::BindError>& r) {
    if (!r) bind_to_py(r.error());
}

// Trace handles are plain indices read with to_usize; unlike the handle_arg in plot_graph.cpp,
// this one does not call refuse_none first.
std::size_t handle_arg(PyObject* o, const char* what) { return to_usize(o, what); }

// A list of numbers, or none for an absent or None argument (an empty
// list): the forms and refusals of every other list of numbers.
std::vector<float> numbers_or_empty(PyObject* o, const char* what) {
    // A null pointer is an optional parameter the caller left out. Both it and None give an empty
    // vector, so the bind layer sees them exactly as it sees an explicit [].
    if (o == nullptr || is_none(o)) return {};
    return to_coords(o, what);
}

PyObject* extend(PyObject* self, PyObject* args, PyObject* kwargs) {
    // The trailing true marks zs as optional, so a[3] is null when the caller leaves it out;
    // handle, xs and ys are required.
    static constexpr Param P[] = {{"handle"}, {"xs"}, {"ys"}, {"zs", true}};
    return call<Borrow::Exclusive>("extend", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        // None is refused for each required coordinate list rather than being read as an empty
        // list, unlike the optional zs below.
        refuse_none(a[1], "xs");
        // xs may hold times or numbers, with is_time recording which; it is not const because its
        // numeric values are moved out below.
        auto xs = XCoords::from(a[1], "xs");
        refuse_none(a[2], "ys");
        const auto ys = Numbers::from(a[2], "ys");
        std::optional<Numbers> zs;
        if (a[3] != nullptr && !is_none(a[3])) zs = Numbers::from(a[3], "zs");

        // Times count from the epoch of the axis the positions lie on (a
        // horizontal bar's y axis; x otherwise) and may set it; numbers are
        // taken as they are, so that a 3D trace can grow on a plot whose 2D
        // series use dates.
        ResolvedX x;
        if (xs.is_time) {
            std::optional<vexlor_core::YAxis> on_y;
            // The handle is bounds-checked before the trace is inspected. An unknown handle, or
            // any trace other than a horizontal Bar2d, leaves on_y empty, so the times resolve
            // against the x axis.
            if (handle < plot.traces.size()) {
                const auto* bar = plot.traces[handle].as<vexlor_core::Bar2d>();
                if (bar && bar->orientation == vexlor_core::Orientation::Horizontal) on_y = bar->axis;
            }
            x = resolve_x(plot, std::move(xs), on_y);
        } else {
            // Plain numbers are moved in unchanged, without consulting any axis epoch.
            x.values = std::move(xs.numeric);
        }
        // Every value is read before the plot changes; a contiguous float64
        // array is read in place.
        vexlor_core::BigBuffer<double> x_scratch, y_scratch, z_scratch;
        const auto x64 = x.values.f64(x_scratch);
        const auto y64 = ys.f64(y_scratch);
        std::optional<std::span<const double>> z64;
        if (zs) z64 = zs->f64(z_scratch);
        raise_if(vexlor_bind::extend(plot, handle, x64, y64, z64));
        // The epoch picked by resolve_x is written to the plot only here, after the points were
        // handed to vexlor_bind::extend.
        commit_epoch(plot, x);
        return none();
    });
}

PyObject* extend_values(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"values"}};
    return call<Borrow::Exclusive>("extend_values", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        refuse_none(a[1], "values");
        const auto values = Numbers::from(a[1], "values");
        vexlor_core::BigBuffer<double> scratch;
        // scratch backs the span that f64 returns, so it is declared in this scope and lives until
        // extend_values returns.
        raise_if(vexlor_bind::extend_values(plot, handle, values.f64(scratch)));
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
        // Each axis is built from its own plus and minus lists. Both results go to set_error_bars
        // together, which is why every call replaces the x and the y bars even when only one axis
        // is given.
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
            // A str is itself a sequence, so without this check a single colour word would be read
            // character by character as a list of colours.
            if (PyUnicode_Check(a[1])) type_error("colors must be a sequence of colours, not str");
            colors = to_color_list(a[1], "colors");
        }
        // An omitted sizes or shapes channel takes the same empty form as an explicit empty list.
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
        // The handle parameter is named trace here, matching the Python signature of
        // set_line_dash.
        const std::size_t handle = handle_arg(a[0], "trace");
        std::optional<std::pair<float, float>> dash;
        // dash has no optional flag, so a[1] is never null; only None, meaning a solid line,
        // leaves dash empty.
        if (!is_none(a[1])) {
            const ArgName name("dash");
            // The dash must unpack as two items (on, off); the item names let a conversion error
            // point at the on or the off length.
            const auto items = tuple_items(a[1], name, 2);
            dash = std::pair{to_f32(items[0], name.item(0)), to_f32(items[1], name.item(1))};
        }
        // set_line_dash is a core Plot call, so its error is a trace error raised through
        // trace_to_py rather than bind_to_py.
        if (auto r = plot.set_line_dash(handle, dash); !r) trace_to_py(r.error());
        return none();
    });
}

PyObject* set_visible(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"visible"}};
    return call<Borrow::Exclusive>("set_visible", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t handle = handle_arg(a[0], "handle");
        const bool visible = to_flag(a[1], "visible");
        // An empty result means the handle named no trace. Otherwise it holds whether visibility
        // flipped, so hiding an already hidden series returns False.
        const auto changed = plot.set_visible(handle, visible);
        if (!changed) value_error(fmt::format("unknown trace handle {}", handle));
        return py_bool(*changed);
    });
}

// Each entry binds a Python name to its wrapper with keyword support. The docstring's first line,
// ended by "\n--\n\n", is the signature CPython exposes as __text_signature__.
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

// Returns this file's method table for the Plot type, with the group's second member left empty.
PlotMethodGroup plot_data_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py
