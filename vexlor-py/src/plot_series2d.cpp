// The 2D series adders of Plot: scatter, line, step, bar, box, band,
// histogram and heatmap. Every argument is converted (in parameter order)
// before the plot changes; a failed call leaves the plot as it was.
#include <fmt/format.h>

#include "args.hpp"
#include "convert.hpp"
#include "method_support.hpp"
#include "numbers.hpp"
#include "plot_methods.hpp"
#include "times.hpp"
#include "vexlor_bind/trace_args.hpp"

namespace vexlor_py {

namespace {

using methods::Borrow;
using methods::call;
using methods::f32_or;
using methods::flag_or;
using methods::opt_color;
using methods::opt_text;
using methods::pick_color;
using methods::value_or_raise;
using methods::value_rows_arg;
using methods::values_arg;
using methods::word_or;

using vexlor_core::Origin3;
using vexlor_core::Plot;
using vexlor_core::Rgb;

XCoords x_arg(PyObject* o, const char* what) {
    // Positions may not be None; XCoords::from then reads them for resolve_x to map onto the
    // plot's x axis.
    refuse_none(o, what);
    return XCoords::from(o, what);
}
// (on, off) as a tuple of two numbers; absent or None: solid.
std::optional<std::pair<float, float>> dash_arg(PyObject* o) {
    // Absent and None both mean a solid line. Otherwise tuple_items requires exactly two items,
    // and each item converts to a float with an error naming its index within dash.
    if (o == nullptr || is_none(o)) return std::nullopt;
    const ArgName name("dash");
    const auto items = tuple_items(o, name, 2);
    const float on = to_f32(items[0], name.item(0));
    const float off = to_f32(items[1], name.item(1));
    return std::pair{on, off};
}

// Positions and values of an x-y series: the positions resolved onto x
// (numbers, or seconds since its epoch) and the y axis the word names. The
// epoch is stored once the trace is added.
struct PlacedX {
    ResolvedX x;
    vexlor_core::YAxis y_axis;
};
PlacedX place_x(const Plot& plot, XCoords xs, const std::string& axis) {
    // The x values resolve before the axis word is parsed, so a bad xs is reported ahead of a bad
    // axis; value_or_raise turns a failed parse into a Python error.
    auto x = resolve_x(plot, std::move(xs));
    const auto y_axis = value_or_raise(vexlor_bind::parse_axis(axis));
    return {std::move(x), y_axis};
}

// Trace handles go back to Python as plain ints.
Ref handle(std::size_t h) { return py_int(h); }

PyObject* add_scatter(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"}, {"ys"}, {"color", true}, {"size", true}, {"name", true}, {"axis", true}};
    return call<Borrow::Exclusive>("add_scatter", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // call binds the arguments under an exclusive borrow of the plot. The lambda converts
        // every argument before it asks the plot for a colour or adds anything.
        auto xs = x_arg(a[0], "xs");
        const auto ys = values_arg(a[1], "ys");
        const auto color = opt_color(a[2], "color");
        const float size = f32_or(a[3], "size", 2.5f);
        auto name = opt_text(a[4], "name");
        const std::string axis = word_or(a[5], "axis", "y");

        // With no colour given, pick_color chooses one from the plot; it runs only after every
        // argument has converted.
        const Rgb rgb = pick_color(plot, color);
        const auto [x, y_axis] = place_x(plot, std::move(xs), axis);
        // Each value is stored as a float offset from a per-axis double origin, and z stays 0 for
        // a 2D trace. If the x origin were 1e9, samples 1e9 and 1e9 + 1 would become offsets 0 and
        // 1. Both are exact in a float, whereas 1e9 + 1 alone rounds back to 1e9 as a float.
        const Origin3 origin{origin_of(x.values), origin_of(ys), 0.0};
        const auto h = plot.add_scatter2d(x.values.offsets(origin[0]), ys.offsets(origin[1]), rgb, size,
                                          std::move(name), y_axis, origin);
        // Committed only after add_scatter2d returns, so a call that fails earlier leaves the
        // plot's epoch as it was.
        commit_epoch(plot, x);
        return handle(h);
    });
}

// add_line and add_step: the same arguments, the step mode aside. `a` holds
// add_step's arguments (xs, ys, color, width, where_, name, axis, dash);
// where_ is null for a line.
Ref add_line_like(PyObject* const* a, Plot& plot, bool step) {
    auto xs = x_arg(a[0], "xs");
    const auto ys = values_arg(a[1], "ys");
    const auto color = opt_color(a[2], "color");
    const float width = f32_or(a[3], "width", 2.0f);
    // A line never reads a[4], the null where_ slot; a step reads it with post as the default.
    const std::string where = step ? word_or(a[4], "where_", "post") : std::string();
    auto name = opt_text(a[5], "name");
    const std::string axis = word_or(a[6], "axis", "y");
    const auto dash = dash_arg(a[7]);

    const Rgb rgb = pick_color(plot, color);
    // Only a step parses where_, and an unknown word raises through value_or_raise before any
    // trace is added; a line is fixed at StepMode::Linear.
    const auto mode = step ? value_or_raise(vexlor_bind::parse_interp(where)) : vexlor_core::StepMode::Linear;
    const auto [x, y_axis] = place_x(plot, std::move(xs), axis);
    const Origin3 origin{origin_of(x.values), origin_of(ys), 0.0};
    // A line is a step series that joins its samples straight.
    const auto h = plot.add_step2d(x.values.offsets(origin[0]), ys.offsets(origin[1]), rgb, width, mode,
                                   std::move(name), y_axis, origin);
    commit_epoch(plot, x);
    // The dash is set on the new trace through its handle, so it can only follow add_step2d; an
    // error from set_line_dash is raised through trace_to_py.
    if (dash) {
        if (auto r = plot.set_line_dash(h, dash); !r) trace_to_py(r.error());
    }
    return handle(h);
}

PyObject* add_line(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},         {"ys"},         {"color", true}, {"width", true},
                                  {"name", true}, {"axis", true}, {"dash", true}};
    return call<Borrow::Exclusive>("add_line", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // Inserts a null where_ at slot 4 so the slots match add_step's order: add_line's name at
        // a[4] moves to slot 5, axis to 6 and dash to 7.
        PyObject* const step_order[] = {a[0], a[1], a[2], a[3], nullptr, a[4], a[5], a[6]};
        return add_line_like(step_order, plot, false);
    });
}
PyObject* add_step(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},           {"ys"},         {"color", true}, {"width", true},
                                  {"where_", true}, {"name", true}, {"axis", true},  {"dash", true}};
    return call<Borrow::Exclusive>("add_step", P, self, args, kwargs,
                                   [](PyObject** a, Plot& plot) { return add_line_like(a, plot, true); });
}

PyObject* add_bar(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},         {"heights"},   {"color", true}, {"orientation", true},
                                  {"name", true}, {"axis", true}};
    return call<Borrow::Exclusive>("add_bar", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        auto xs = x_arg(a[0], "xs");
        const auto heights = values_arg(a[1], "heights");
        const auto color = opt_color(a[2], "color");
        const std::string orientation = word_or(a[3], "orientation", "vertical");
        auto name = opt_text(a[4], "name");
        const std::string axis = word_or(a[5], "axis", "y");

        const Rgb rgb = pick_color(plot, color);
        // Both words are parsed before resolve_x, because the orientation decides which axis the
        // positions resolve against.
        const auto orient = value_or_raise(vexlor_bind::parse_orient(orientation));
        const auto y_axis = value_or_raise(vexlor_bind::parse_axis(axis));
        // The positions (and their date epoch) go with the axis they lie on,
        // the heights with the other one, each with an origin of its own.
        const bool vertical = orient == vexlor_core::Orientation::Vertical;
        // Vertical bars resolve their positions on x as usual; horizontal bars pass the chosen y
        // axis, the one their positions lie on.
        const auto x = resolve_x(plot, std::move(xs), vertical ? std::nullopt : std::optional(y_axis));
        // Worked example: orientation "h" gives on = 1 and off = 0, so origin[1] comes from the
        // positions, origin[0] from the heights, and origin[2] stays 0.
        const std::size_t on = vertical ? 0 : 1, off = vertical ? 1 : 0;
        Origin3 origin{};
        origin[on] = origin_of(x.values);
        origin[off] = origin_of(heights);
        // Positions are always passed first and heights second; origin records which axis each one
        // belongs to.
        const auto h = plot.add_bar2d_oriented(x.values.offsets(origin[on]), heights.offsets(origin[off]), rgb, orient,
                                               std::move(name), y_axis, origin);
        // Date positions commit their epoch only here, after the trace exists.
        commit_epoch(plot, x);
        return handle(h);
    });
}

PyObject* add_box(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"groups"}, {"color", true}, {"orientation", true}, {"name", true}, {"axis", true}};
    return call<Borrow::Exclusive>("add_box", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto groups = value_rows_arg(a[0], "groups");
        const auto color = opt_color(a[1], "color");
        const std::string orientation = word_or(a[2], "orientation", "vertical");
        auto name = opt_text(a[3], "name");
        const std::string axis = word_or(a[4], "axis", "y");

        // The samples lie on the value axis: y, or x for horizontal boxes.
        // (Words that do not parse are reported below, after the groups.)
        const auto orient_word = vexlor_bind::parse_orient(orientation);
        const auto axis_word = vexlor_bind::parse_axis(axis);
        const bool horizontal = orient_word && *orient_word == vexlor_core::Orientation::Horizontal;
        Origin3 origin{};
        // value_origin refers into origin, so one origin over all groups lands in slot 0 for
        // horizontal boxes and slot 1 otherwise. An orientation word that failed to parse falls
        // into slot 1, but it is raised below before anything is added.
        double& value_origin = origin[horizontal ? 0 : 1];
        value_origin = origin_of(groups);
        std::vector<std::vector<float>> offsets;
        offsets.reserve(groups.size());
        for (const auto& g : groups) offsets.push_back(g.offsets(value_origin));
        // Turns the per-group offsets into one sample array plus the index where each group
        // starts; its errors are reported before those of the words.
        auto flat = value_or_raise(vexlor_bind::flatten_box_groups(offsets));
        // The stored orientation and axis results raise only now, after the groups, and the plot
        // is still unchanged at this point.
        const auto orient = value_or_raise(orient_word);
        const Rgb rgb = pick_color(plot, color);
        const auto y_axis = value_or_raise(axis_word);
        const auto h = plot.add_box2d(std::move(flat.samples), std::move(flat.group_starts), rgb, orient,
                                      std::move(name), y_axis, origin);
        return handle(h);
    });
}

PyObject* add_band(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"}, {"lo"}, {"hi"}, {"color", true}, {"name", true}, {"axis", true}};
    return call<Borrow::Exclusive>("add_band", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        auto xs = x_arg(a[0], "xs");
        const auto lo = values_arg(a[1], "lo");
        const auto hi = values_arg(a[2], "hi");
        const auto color = opt_color(a[3], "color");
        auto name = opt_text(a[4], "name");
        const std::string axis = word_or(a[5], "axis", "y");

        // Colour is picked and the x values placed only after lo and hi have both converted.
        const Rgb rgb = pick_color(plot, color);
        const auto [x, y_axis] = place_x(plot, std::move(xs), axis);
        // The two edges share one origin.
        const Origin3 origin{origin_of(x.values), origin_of({&lo, &hi}), 0.0};
        const auto h = plot.add_band2d(x.values.offsets(origin[0]), lo.offsets(origin[1]), hi.offsets(origin[1]), rgb,
                                       std::move(name), y_axis, origin);
        commit_epoch(plot, x);
        return handle(h);
    });
}

PyObject* add_histogram(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"values"},      {"bins", true}, {"bin_width", true},
                                  {"color", true}, {"name", true}, {"axis", true}};
    return call<Borrow::Exclusive>("add_histogram", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto values = values_arg(a[0], "values");
        std::optional<std::uint64_t> bins;
        // bins takes any unsigned value up to UINT64_MAX. Absent and None leave it unset, as they
        // do for bin_width. parse_bins then builds the rule from whichever of the two are set.
        if (a[1] != nullptr && !is_none(a[1])) bins = to_unsigned(a[1], "bins", UINT64_MAX);
        std::optional<double> bin_width;
        if (a[2] != nullptr && !is_none(a[2])) bin_width = to_f64(a[2], "bin_width");
        const auto color = opt_color(a[3], "color");
        auto name = opt_text(a[4], "name");
        const std::string axis = word_or(a[5], "axis", "y");

        // The rule is built before colour and axis, so a bins or bin_width that parse_bins refuses
        // is reported first.
        const auto rule = value_or_raise(vexlor_bind::parse_bins(bins, bin_width));
        const Rgb rgb = pick_color(plot, color);
        const auto y_axis = value_or_raise(vexlor_bind::parse_axis(axis));
        // The values lie on x; the counts on the y axis count from zero.
        const Origin3 origin{origin_of(values), 0.0, 0.0};
        // Unlike the x-y series, no epoch is committed for a histogram.
        const auto h = plot.add_histogram2d(values.offsets(origin[0]), rule, rgb, std::move(name), y_axis, origin);
        return handle(h);
    });
}

PyObject* add_heatmap(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},          {"ys"},        {"zs"}, {"colormap", true}, {"colorbar", true},
                                  {"label", true}, {"name", true}};
    return call<Borrow::Exclusive>("add_heatmap", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto xs = values_arg(a[0], "xs");
        const auto ys = values_arg(a[1], "ys");
        const auto z_rows = value_rows_arg(a[2], "zs");
        const std::string colormap = word_or(a[3], "colormap", "viridis");
        const bool colorbar = flag_or(a[4], "colorbar", true);
        auto label = opt_text(a[5], "label");
        auto name = opt_text(a[6], "name");

        // Cell centres and cell values each count from an origin of their own.
        const Origin3 origin{origin_of(xs), origin_of(ys), origin_of(z_rows)};
        std::vector<std::vector<float>> zs;
        zs.reserve(z_rows.size());
        // Every row is offset by the one z origin. flatten_surface_grid then takes the rows
        // together with len(xs) and len(ys) and lays them out flat.
        for (const auto& row : z_rows) zs.push_back(row.offsets(origin[2]));
        auto values = value_or_raise(vexlor_bind::flatten_surface_grid(xs.size(), ys.size(), zs));
        // A heatmap always has a colormap: the word cannot be "no colormap" here.
        const auto cmap = value_or_raise(vexlor_bind::parse_colormap(std::string_view(colormap)));
        const auto h = plot.add_heatmap2d(xs.offsets(origin[0]), ys.offsets(origin[1]), std::move(values),
                                          cmap.value_or(vexlor_core::Colormap::Viridis), std::move(name), origin);
        // With colorbar, the plot's single colour bar is replaced by one for this heatmap. If
        // heatmap_range gives no range, the earlier colour bar stays and the label is not used.
        if (colorbar) {
            if (const auto range = plot.heatmap_range(h)) {
                plot.colorbar =
                    vexlor_core::Colorbar{std::move(label), *range, cmap.value_or(vexlor_core::Colormap::Viridis)};
            }
        }
        return handle(h);
    });
}

const PyMethodDef METHODS[] = {
    {"add_scatter", as_method<add_scatter>(), METH_VARARGS | METH_KEYWORDS,
     "add_scatter($self, xs, ys, color=None, size=2.5, name=None, axis=\"y\")\n--\n\n"
     "Add a 2D scatter series; returns its trace handle. xs may be numbers or datetimes (one plot\n"
     "takes one kind). size is the marker radius in pixels; axis is \"y\", \"y2\" or \"y3\" (the two\n"
     "right-hand axes autoscale on their own, y2 innermost)."},
    {"add_line", as_method<add_line>(), METH_VARARGS | METH_KEYWORDS,
     "add_line($self, xs, ys, color=None, width=2.0, name=None, axis=\"y\", dash=None)\n--\n\n"
     "Add a 2D line series; returns its trace handle. width is the stroke width in pixels; dash an\n"
     "(on, off) tuple of pixel lengths. Series are drawn in the order they were added."},
    {"add_step", as_method<add_step>(), METH_VARARGS | METH_KEYWORDS,
     "add_step($self, xs, ys, color=None, width=2.0, where_=\"post\", name=None, axis=\"y\", dash=None)\n--\n\n"
     "Add a step series (where_: \"pre\", \"post\", \"mid\" or \"linear\"); returns its trace handle."},
    {"add_bar", as_method<add_bar>(), METH_VARARGS | METH_KEYWORDS,
     "add_bar($self, xs, heights, color=None, orientation=\"vertical\", name=None, axis=\"y\")\n--\n\n"
     "Add a bar series; a bar's width follows the smallest gap between bar positions. orientation is\n"
     "\"vertical\" (\"v\") or \"horizontal\" (\"h\"). Returns the trace handle."},
    {"add_box", as_method<add_box>(), METH_VARARGS | METH_KEYWORDS,
     "add_box($self, groups, color=None, orientation=\"vertical\", name=None, axis=\"y\")\n--\n\n"
     "Add box plots, group i at position i: boxes span the quartiles with a median line, whiskers\n"
     "reach the furthest values within 1.5 IQR, values beyond are drawn as points."},
    {"add_band", as_method<add_band>(), METH_VARARGS | METH_KEYWORDS,
     "add_band($self, xs, lo, hi, color=None, name=None, axis=\"y\")\n--\n\n"
     "Add a filled band between lo and hi. Series are drawn in order, so a band added after its\n"
     "centre line paints over it. Returns the trace handle."},
    {"add_histogram", as_method<add_histogram>(), METH_VARARGS | METH_KEYWORDS,
     "add_histogram($self, values, bins=None, bin_width=None, color=None, name=None, axis=\"y\")\n--\n\n"
     "Add a histogram of the raw values: bins (a count) or bin_width, or automatic binning. Bins are\n"
     "solved once from the whole sample and do not change with zoom."},
    {"add_heatmap", as_method<add_heatmap>(), METH_VARARGS | METH_KEYWORDS,
     "add_heatmap($self, xs, ys, zs, colormap=\"viridis\", colorbar=True, label=None, name=None)\n--\n\n"
     "Add a heatmap: zs holds len(ys) rows of len(xs) values. Cells are centred on their coordinates;\n"
     "a NaN leaves a hole. With colorbar, the plot's colour bar shows this heatmap's value range."},
};

}  // namespace

// The series adders add methods only, so the property span is empty.
PlotMethodGroup plot_series2d_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py
