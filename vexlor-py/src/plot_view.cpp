// The view settings of Plot: titles, scales, pinned ranges, the x epoch, axis
// units, categories, bar mode, colorway, chrome colours, readout keep-out
// boxes, the 3D box and frame, the axes switch, the legend and the readout.
// Setters take the plot's exclusive borrow and convert every argument before
// anything is stored; where they answer, True means the stored value changed.
#include <fmt/format.h>

#include "method_support.hpp"
#include "vexlor_bind/view_args.hpp"

namespace vexlor_py {

namespace {

using namespace methods;
using vexlor_core::Plot;
using vexlor_core::Rgb;

// ---- titles, scales, ranges -------------------------------------------------

template <const char* Which>
PyObject* set_title_like(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"text"}};
    // Which is a pointer, so it is wrapped in std::string to compare text rather than addresses.
    // "title" gives set_title and "x" gives set_x_title. The string is static, so its c_str stays
    // valid in every call.
    static const std::string name = std::string(Which) == "title" ? "set_title" : fmt::format("set_{}_title", Which);
    // The lambda gets the converted arguments in P's order, so a[0] is "text". The exclusive
    // borrow covers the write to plot.
    return call<Borrow::Exclusive>(name.c_str(), P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        auto text = opt_text(a[0], "text");
        // vexlor_bind::set_title answers whether the title changed; value_or_raise turns a failure
        // into a Python error before anything reaches py_bool.
        return py_bool(value_or_raise(vexlor_bind::set_title(plot, Which, std::move(text))));
    });
}
// A template argument of type const char* must name an object with linkage, so the axis words are
// kept as named arrays. Each array gives a separate instantiation of the setter templates, along
// with its own static name and P.
constexpr char TITLE[] = "title";
constexpr char X[] = "x";
constexpr char Y[] = "y";

PyObject* title(PyObject* self, PyObject*) {
    // Getters take only a shared borrow because they read and never write.
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_str(p.title); });
}
PyObject* x_title(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_str(p.x_title); });
}
PyObject* y_title(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_str(p.y_title); });
}

template <const char* Axis>
PyObject* set_log(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"on"}};
    // For example, Axis "y" gives the name set_y_log, built once per instantiation.
    static const std::string name = fmt::format("set_{}_log", Axis);
    return call<Borrow::Exclusive>(name.c_str(), P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const bool on = flag(a[0], "on");
        return py_bool(value_or_raise(vexlor_bind::set_log(plot, Axis, on)));
    });
}
PyObject* x_log(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_bool(p.x_log); });
}
PyObject* y_log(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_bool(p.y_log); });
}

template <const char* Axis>
PyObject* set_range(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"range"}};
    static const std::string name = fmt::format("set_{}_range", Axis);
    return call<Borrow::Exclusive>(name.c_str(), P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // opt_pair reads either (lo, hi) or None, and the docstrings give None the meaning of
        // going back to autoscaling.
        const auto range = opt_pair(a[0], "range");
        return py_bool(value_or_raise(vexlor_bind::set_range(plot, Axis, range)));
    });
}
PyObject* x_range(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_pair_tuple(p.x_range); });
}
PyObject* y_range(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_pair_tuple(p.y_range); });
}

PyObject* set_x_epoch(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"epoch"}};
    return call<Borrow::Exclusive>("set_x_epoch", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto epoch = opt_f64(a[0], "epoch");
        return py_bool(value_or_raise(vexlor_bind::set_x_epoch(plot, epoch)));
    });
}
PyObject* x_epoch(PyObject* self, PyObject*) {
    // An unset epoch comes back as None; a set one comes back as a float of seconds.
    return call0<Borrow::Shared>(self, [](const Plot& p) { return p.x_epoch ? py_float(*p.x_epoch) : none(); });
}

// ---- units, categories, bar mode --------------------------------------------

std::optional<std::string>& unit_field(Plot& plot, const std::string& axis) {
    // Returns a reference to the stored field, so the caller can both compare it and assign it.
    // Any word other than these four goes to value_error, which quotes the rejected word; for
    // example, "y4" is refused.
    if (axis == "x") return plot.x_unit;
    if (axis == "y") return plot.y_unit;
    if (axis == "y2") return plot.y2_unit;
    if (axis == "y3") return plot.y3_unit;
    value_error(fmt::format("axis must be x, y, y2 or y3, not {}", vexlor_bind::quote(axis)));
}

PyObject* set_axis_unit(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"axis"}, {"unit"}};
    return call<Borrow::Exclusive>("set_axis_unit", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::string axis = word(a[0], "axis");
        auto unit = opt_text(a[1], "unit");
        // An empty string is stored as an unset unit, so "" and None both clear it. Clearing a
        // unit that is already unset answers False.
        if (unit && unit->empty()) unit.reset();
        auto& field = unit_field(plot, axis);
        // The comparison has to come before the move, which empties unit.
        const bool changed = field != unit;
        field = std::move(unit);
        return py_bool(changed);
    });
}
PyObject* axis_unit(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"axis"}};
    // This getter takes the exclusive borrow because unit_field needs a non-const Plot&.
    return call<Borrow::Exclusive>("axis_unit", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        return opt_str(unit_field(plot, word(a[0], "axis")));
    });
}

PyObject* set_categories(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"axis"}, {"names"}};
    return call<Borrow::Exclusive>("set_categories", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::string axis = word(a[0], "axis");
        // None is refused here; clearing the categories takes an empty list instead.
        refuse_none(a[1], "names");
        auto names = to_string_list(a[1], "names");
        return py_bool(value_or_raise(vexlor_bind::set_categories(plot, axis, std::move(names))));
    });
}

PyObject* set_barmode(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"mode"}};
    return call<Borrow::Exclusive>("set_barmode", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::string mode = word(a[0], "mode");
        return py_bool(value_or_raise(vexlor_bind::set_barmode(plot, mode)));
    });
}

// ---- palette, chrome, keep-out boxes, 3D frame -----------------------------

PyObject* set_colorway(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"colorway"}};
    return call<Borrow::Exclusive>("set_colorway", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        refuse_none(a[0], "colorway");
        // ColorwayArg holds either a built-in palette name or a list of colours; the two branches
        // below turn either into a list of Rgb.
        const auto arg = ColorwayArg::from(a[0], "colorway");
        std::vector<Rgb> colors;
        if (const auto* name = std::get_if<std::string>(&arg.value)) {
            colors = value_or_raise(vexlor_bind::colorway(*name));
        } else {
            for (const ColorArg& c : std::get<std::vector<ColorArg>>(arg.value)) colors.push_back(c.rgb());
        }
        // The check runs on both paths before set_colorway, so a rejected palette leaves the
        // stored one in place.
        value_or_raise(vexlor_bind::check_colorway(colors));
        plot.set_colorway(std::move(colors));
        return none();
    });
}

// An (r, g, b) tuple of ints 0..255 (no colour names here).
std::optional<Rgb> chrome_color(PyObject* o, const char* what) {
    // An absent colour becomes nullopt, which set_chrome reads as "leave this colour as it is".
    if (absent(o)) return std::nullopt;
    const ArgName name(what);
    const auto items = tuple_items(o, name, 3);
    // Each channel goes through to_unsigned with 255 as its limit argument before it is narrowed
    // to uint8.
    const auto r = static_cast<std::uint8_t>(to_unsigned(items[0], name.item(0), 255));
    const auto g = static_cast<std::uint8_t>(to_unsigned(items[1], name.item(1), 255));
    const auto b = static_cast<std::uint8_t>(to_unsigned(items[2], name.item(2), 255));
    return Rgb{r, g, b};
}

PyObject* set_chrome(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"bg", true},  {"frame", true},      {"grid", true},
                                  {"ink", true}, {"ink_bright", true}, {"canvas", true}};
    return call<Borrow::Exclusive>("set_chrome", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // All six colours are converted before any is stored. A bad canvas tuple therefore raises
        // with bg and the rest still unchanged.
        const auto bg = chrome_color(a[0], "bg");
        const auto frame = chrome_color(a[1], "frame");
        const auto grid = chrome_color(a[2], "grid");
        const auto ink = chrome_color(a[3], "ink");
        const auto ink_bright = chrome_color(a[4], "ink_bright");
        const auto canvas = chrome_color(a[5], "canvas");
        if (bg) plot.bg = *bg;
        if (frame) plot.frame = *frame;
        if (grid) plot.grid = *grid;
        if (ink) plot.ink = *ink;
        if (ink_bright) plot.ink_bright = *ink_bright;
        if (canvas) plot.canvas = *canvas;
        return none();
    });
}

PyObject* set_keep_out(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"rects"}};
    return call<Borrow::Exclusive>("set_keep_out", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        refuse_none(a[0], "rects");
        std::vector<vexlor_core::KeepOut> rects;
        const ArgName name("rects");
        // Each item has to be a 4-tuple. The ArgName chain names the box and the element in an
        // error, for example the third number of the second box.
        for_each_item(a[0], name, [&](PyObject* item, std::size_t i) {
            const ArgName rect = name.item(i);
            const auto v = tuple_items(item, rect, 4);
            rects.push_back({to_f32(v[0], rect.item(0)), to_f32(v[1], rect.item(1)), to_f32(v[2], rect.item(2)),
                             to_f32(v[3], rect.item(3))});
        });
        // The answer is True when the count differs or any element differs. The test uses !(a ==
        // b), so a NaN element reports a change on every call. Setting [(0, 0, 0.2, 0.1)] twice
        // gives True and then False.
        bool changed = rects.size() != plot.keep_out.size();
        for (std::size_t i = 0; !changed && i < rects.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k)
                if (!(rects[i][k] == plot.keep_out[i][k])) changed = true;  // NaN never equals
        plot.keep_out = std::move(rects);
        return py_bool(changed);
    });
}
PyObject* keep_out(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) {
        // The list is created at its final length and then filled. PyList_SetItem takes over the
        // tuple's reference, which is why the tuple is released.
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(p.keep_out.size())));
        for (std::size_t i = 0; i < p.keep_out.size(); ++i) {
            const auto& r = p.keep_out[i];
            Ref t = py_tuple(py_float(r[0]), py_float(r[1]), py_float(r[2]), py_float(r[3]));
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), t.release()));
        }
        return list;
    });
}

PyObject* set_show_box(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"show"}};
    return call<Borrow::Exclusive>("set_show_box", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // This setter stores the flag with no changed answer and returns None.
        plot.show_box = flag(a[0], "show");
        return none();
    });
}

std::optional<std::array<double, 3>> corner(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    const ArgName name(what);
    const auto v = tuple_items(o, name, 3);
    // A corner is three doubles, read from an (x, y, z) tuple.
    return std::array<double, 3>{to_f64(v[0], name.item(0)), to_f64(v[1], name.item(1)), to_f64(v[2], name.item(2))};
}

PyObject* set_bounds(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"lo"}, {"hi"}};
    return call<Borrow::Exclusive>("set_bounds", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto lo = corner(a[0], "lo");
        const auto hi = corner(a[1], "hi");
        // The corners are kept as given (as offsets from origins of their
        // own); the 3D pass copes with any frame.
        if (lo && hi) {
            plot.pin_bounds(*lo, *hi);
        } else {
            plot.bounds.reset();
            plot.bounds_origin = {};
        }
        return none();
    });
}

// ---- axes switch and legend visibility (properties) -------------------------

int refuse_delete(PyObject* value) {
    // CPython calls a property setter with a null value for del. That case is refused, so the
    // properties can be assigned but never deleted.
    if (value != nullptr) return 0;
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return -1;
}

PyObject* get_show_axes(PyObject* self, void*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return p.show_axes ? py_bool(*p.show_axes) : none(); });
}
int set_show_axes(PyObject* self, PyObject* value, void*) {
    if (refuse_delete(value) != 0) return -1;
    // The value is converted before the borrow is taken, so a bad value raises without touching
    // the plot.
    return guarded_int([&] {
        std::optional<bool> v;
        // None is stored as nullopt, which means the automatic choice; any other value is read as
        // a flag.
        if (!is_none(value)) v = to_flag(value, "show_axes");
        // The borrow lives until the lambda returns, which covers the write.
        ExclusiveBorrow b(borrow_of(self));
        plot_of(self).show_axes = v;
        return 0;
    });
}

PyObject* get_legend_visible(PyObject* self, void*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_bool(p.legend_visible); });
}
int set_legend_visible(PyObject* self, PyObject* value, void*) {
    if (refuse_delete(value) != 0) return -1;
    return guarded_int([&] {
        // Unlike show_axes, this property has no None state: the value has to read as a flag.
        const bool v = flag(value, "legend_visible");
        ExclusiveBorrow b(borrow_of(self));
        plot_of(self).legend_visible = v;
        return 0;
    });
}

// ---- legend entries, corner, readout -----------------------------------------

Ref color_tuple(Rgb c) { return py_tuple(py_int(c.r), py_int(c.g), py_int(c.b)); }

PyObject* set_legend_entries(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"entries"}};
    return call<Borrow::Exclusive>("set_legend_entries", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        refuse_none(a[0], "entries");
        std::vector<vexlor_core::LegendEntry> entries;
        const ArgName name("entries");
        for_each_item(a[0], name, [&](PyObject* item, std::size_t i) {
            // (label, swatch, color, border, visible)
            const ArgName entry = name.item(i);
            // Each entry is a 5-tuple of label, swatch, color, border and visible, and each part
            // is named in errors by its position.
            const auto v = tuple_items(item, entry, 5);
            vexlor_core::LegendEntry e;
            e.label = to_string(v[0], entry.item(0));
            const std::string swatch = to_string(v[1], entry.item(1));
            // parse_keyword gives an empty optional for an unknown word, and that case raises
            // before *parsed is read.
            const auto parsed = vexlor_core::parse_keyword<vexlor_core::Swatch>(swatch);
            if (!parsed)
                value_error(fmt::format("swatch must be one of square, line, disc, ring, star, not {}",
                                        vexlor_bind::quote(swatch)));
            e.swatch = *parsed;
            e.color = ColorArg::from(v[2], entry.item(2)).rgb();
            // A None border leaves e.border unset; any other value goes through the same colour
            // parsing as color.
            if (!is_none(v[3])) e.border = ColorArg::from(v[3], entry.item(3)).rgb();
            e.visible = to_flag(v[4], entry.item(4));
            entries.push_back(std::move(e));
        });
        // The whole list is replaced, and only after every entry has parsed, so one bad entry
        // leaves the old rows intact.
        plot.legend_entries = std::move(entries);
        return none();
    });
}
PyObject* legend_entries(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) {
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(p.legend_entries.size())));
        for (std::size_t i = 0; i < p.legend_entries.size(); ++i) {
            const auto& e = p.legend_entries[i];
            // This builds the same five-part layout set_legend_entries reads, with the border as
            // None when unset, so the output can be passed back in.
            Ref t = py_tuple(py_str(e.label), py_str(vexlor_core::keyword_of(e.swatch)), color_tuple(e.color),
                             (e.border ? color_tuple(*e.border) : none()), py_bool(e.visible));
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), t.release()));
        }
        return list;
    });
}

PyObject* set_legend_corner(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"corner"}};
    return call<Borrow::Exclusive>("set_legend_corner", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::string w = word(a[0], "corner");
        const auto corner = vexlor_core::parse_keyword<vexlor_core::LegendCorner>(w);
        // An unknown corner word raises here, before *corner is read.
        if (!corner) value_error(fmt::format("corner must be top-right or top-left, not {}", vexlor_bind::quote(w)));
        plot.legend_corner = *corner;
        return none();
    });
}

PyObject* set_readout_order(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"order"}};
    return call<Borrow::Exclusive>("set_readout_order", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::string w = word(a[0], "order");
        const auto order = vexlor_core::parse_keyword<vexlor_core::ReadoutOrder>(w);
        if (!order)
            value_error(fmt::format("order must be traces, descending or ascending, not {}", vexlor_bind::quote(w)));
        // The answer compares the parsed order with the stored one, so setting the current order
        // again answers False.
        const bool changed = *order != plot.readout_order;
        plot.readout_order = *order;
        return py_bool(changed);
    });
}
PyObject* readout_order(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_str(vexlor_core::keyword_of(p.readout_order)); });
}

// A flag field with a changed answer.
template <bool Plot::*Field>
PyObject* set_flag_field(const char* name, PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"on"}};
    // Field is a template argument, so the lambda needs no captures, while the method name is
    // passed in at run time. Each flag field gets its own instantiation and its own static P.
    return call<Borrow::Exclusive>(name, P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const bool on = flag(a[0], "on");
        // For example, on=True when the field is already true answers False and stores nothing
        // new.
        const bool changed = plot.*Field != on;
        plot.*Field = on;
        return py_bool(changed);
    });
}
PyObject* set_readout_split_axes(PyObject* self, PyObject* args, PyObject* kwargs) {
    return set_flag_field<&Plot::readout_split_axes>("set_readout_split_axes", self, args, kwargs);
}
PyObject* readout_split_axes(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_bool(p.readout_split_axes); });
}
PyObject* set_range_slider(PyObject* self, PyObject* args, PyObject* kwargs) {
    return set_flag_field<&Plot::range_slider>("set_range_slider", self, args, kwargs);
}
PyObject* range_slider(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return py_bool(p.range_slider); });
}

PyObject* set_readout_x_label(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"text"}};
    return call<Borrow::Exclusive>("set_readout_x_label", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        auto text = opt_text(a[0], "text");
        // As with units, an empty label is stored as unset, so "" and None both clear it and
        // compare equal.
        if (text && text->empty()) text.reset();
        const bool changed = plot.readout_x_label != text;
        plot.readout_x_label = std::move(text);
        return py_bool(changed);
    });
}
PyObject* readout_x_label(PyObject* self, PyObject*) {
    return call0<Borrow::Shared>(self, [](const Plot& p) { return opt_str(p.readout_x_label); });
}

// Every setter takes positional and keyword arguments, which are bound by name to its P table.
constexpr int KW = METH_VARARGS | METH_KEYWORDS;

// This table has no null end entry; create_plot_type appends the sentinel after joining it with
// the other areas' tables.
const PyMethodDef METHODS[] = {
    {"set_title", as_method<set_title_like<TITLE>>(), KW,
     "set_title($self, text)\n--\n\nSet the chart title above the plot area; None or \"\" clears it. Returns True "
     "when the title changed."},
    {"title", as_method<title>(), METH_NOARGS, "title($self)\n--\n\nThe chart title, or None."},
    {"set_x_title", as_method<set_title_like<X>>(), KW,
     "set_x_title($self, text)\n--\n\nSet the x axis title under the tick labels; None or \"\" clears it. Returns "
     "True when it changed."},
    {"x_title", as_method<x_title>(), METH_NOARGS, "x_title($self)\n--\n\nThe x axis title, or None."},
    {"set_y_title", as_method<set_title_like<Y>>(), KW,
     "set_y_title($self, text)\n--\n\nSet the primary y axis title (rotated in the left margin); None or \"\" "
     "clears it. Returns True when it changed."},
    {"y_title", as_method<y_title>(), METH_NOARGS, "y_title($self)\n--\n\nThe primary y axis title, or None."},
    {"set_x_log", as_method<set_log<X>>(), KW,
     "set_x_log($self, on)\n--\n\nLog10 scale on x (ignored on a categorical or time axis). Returns True when the "
     "flag changed."},
    {"x_log", as_method<x_log>(), METH_NOARGS, "x_log($self)\n--\n\nWhether x has a log scale."},
    {"set_y_log", as_method<set_log<Y>>(), KW,
     "set_y_log($self, on)\n--\n\nLog10 scale on the primary y axis (the right-hand axes stay linear). Returns True "
     "when the flag changed."},
    {"y_log", as_method<y_log>(), METH_NOARGS, "y_log($self)\n--\n\nWhether the primary y axis has a log scale."},
    {"set_x_range", as_method<set_range<X>>(), KW,
     "set_x_range($self, range)\n--\n\nPin the x extent to (lo, hi), used exactly without margin; None goes back "
     "to autoscaling. A set x window takes precedence. Returns True when the range changed."},
    {"x_range", as_method<x_range>(), METH_NOARGS, "x_range($self)\n--\n\nThe pinned x extent (lo, hi), or None."},
    {"set_y_range", as_method<set_range<Y>>(), KW,
     "set_y_range($self, range)\n--\n\nPin the primary y extent to (lo, hi); None autoscales. The right-hand axes "
     "keep autoscaling. Returns True when the range changed."},
    {"y_range", as_method<y_range>(), METH_NOARGS,
     "y_range($self)\n--\n\nThe pinned primary y extent (lo, hi), or None."},
    {"set_x_epoch", as_method<set_x_epoch>(), KW,
     "set_x_epoch($self, epoch)\n--\n\nEpoch seconds (UTC) that x values count from: x ticks show dates and the "
     "readout timestamps. None clears it. Returns True when it changed."},
    {"x_epoch", as_method<x_epoch>(), METH_NOARGS, "x_epoch($self)\n--\n\nThe x epoch in seconds, or None."},
    {"set_axis_unit", as_method<set_axis_unit>(), KW,
     "set_axis_unit($self, axis, unit)\n--\n\nUnit appended to the tick labels of axis \"x\", \"y\", \"y2\" or "
     "\"y3\" (and to a y axis's readout values); None or \"\" clears it. Returns True when it changed."},
    {"axis_unit", as_method<axis_unit>(), KW, "axis_unit($self, axis)\n--\n\nThe unit of that axis, or None."},
    {"set_categories", as_method<set_categories>(), KW,
     "set_categories($self, axis, names)\n--\n\nName the categories of axis \"x\" or \"y\": category i sits at "
     "position i and the ticks become one label each. An empty list clears them. Returns True when they changed."},
    {"set_barmode", as_method<set_barmode>(), KW,
     "set_barmode($self, mode)\n--\n\nHow bar series share positions: \"overlay\" (full width each), \"group\" (side "
     "by side) or \"stack\" (same-signed values accumulate). Returns True when the mode changed."},
    {"set_colorway", as_method<set_colorway>(), KW,
     "set_colorway($self, colorway)\n--\n\nThe palette of traces added from now on without a colour: a built-in "
     "name (\"vexlor\", \"muted\", \"vivid\") or a list of colours. Traces already added keep their colours."},
    {"set_chrome", as_method<set_chrome>(), KW,
     "set_chrome($self, bg=None, frame=None, grid=None, ink=None, ink_bright=None, canvas=None)\n--\n\n"
     "Chrome colours as (r, g, b) tuples: legend fill, axes and borders, grid lines, tick labels, legend text. "
     "canvas paints the whole image opaque. Omitted colours stay as they are."},
    {"set_keep_out", as_method<set_keep_out>(), KW,
     "set_keep_out($self, rects)\n--\n\nBoxes (x0, y0, x1, y1) as fractions 0..1 of the frame that the crosshair "
     "readout keeps off (text the host draws over the plot). Returns True when the list changed."},
    {"keep_out", as_method<keep_out>(), METH_NOARGS, "keep_out($self)\n--\n\nThe keep-out boxes."},
    {"set_show_box", as_method<set_show_box>(), KW,
     "set_show_box($self, show)\n--\n\nShow or hide the 3D bounding-box wireframe."},
    {"set_bounds", as_method<set_bounds>(), KW,
     "set_bounds($self, lo, hi)\n--\n\nPin the 3D data frame to the corners lo and hi, (x, y, z) tuples; either "
     "None goes back to fitting the data."},
    {"set_legend_entries", as_method<set_legend_entries>(), KW,
     "set_legend_entries($self, entries)\n--\n\nDeclare the legend rows: (label, swatch, color, border, visible) "
     "tuples, swatch one of \"square\", \"line\", \"disc\", \"ring\", \"star\"; border rings a disc or star; a row "
     "not visible is dimmed. An empty list goes back to one row per named trace."},
    {"legend_entries", as_method<legend_entries>(), METH_NOARGS,
     "legend_entries($self)\n--\n\nThe declared legend rows as (label, swatch, (r, g, b), border or None, visible)."},
    {"set_legend_corner", as_method<set_legend_corner>(), KW,
     "set_legend_corner($self, corner)\n--\n\nPut the legend box in the \"top-right\" or \"top-left\" corner."},
    {"set_readout_order", as_method<set_readout_order>(), KW,
     "set_readout_order($self, order)\n--\n\nRow order of the crosshair readout: \"traces\", \"descending\" or "
     "\"ascending\" (primary-axis rows are ranked; right-axis rows trail). Returns True when it changed."},
    {"readout_order", as_method<readout_order>(), METH_NOARGS,
     "readout_order($self)\n--\n\nThe readout's row order word."},
    {"set_readout_split_axes", as_method<set_readout_split_axes>(), KW,
     "set_readout_split_axes($self, on)\n--\n\nGroup the readout by y axis with a rule between groups. Returns True "
     "when it changed."},
    {"readout_split_axes", as_method<readout_split_axes>(), METH_NOARGS,
     "readout_split_axes($self)\n--\n\nWhether the readout is grouped by y axis."},
    {"set_readout_x_label", as_method<set_readout_x_label>(), KW,
     "set_readout_x_label($self, text)\n--\n\nName of x in the readout's header (default: the x title, then \"x\"); "
     "None or \"\" clears it. Returns True when it changed."},
    {"readout_x_label", as_method<readout_x_label>(), METH_NOARGS,
     "readout_x_label($self)\n--\n\nThe readout's x label, or None."},
    {"set_range_slider", as_method<set_range_slider>(), KW,
     "set_range_slider($self, on)\n--\n\nShow the range-slider strip under a 2D plot (left out on frames too short "
     "for it). Returns True when it changed."},
    {"range_slider", as_method<range_slider>(), METH_NOARGS,
     "range_slider($self)\n--\n\nWhether the range slider is on."},
};

// This table has no null end entry either, for the same reason. Both properties refuse deletion
// through refuse_delete.
const PyGetSetDef PROPERTIES[] = {
    {"show_axes", get_show_axes, set_show_axes,
     "Whether the 2D frame draws grid, axis rules and tick labels: None (automatic: none when every visible 2D "
     "trace is a graph), True or False.",
     nullptr},
    {"legend_visible", get_legend_visible, set_legend_visible,
     "Whether the in-canvas legend box is drawn (named traces still name their readout rows).", nullptr},
};

}  // namespace

// Hands both tables to create_plot_type, which copies their entries into its joined tables.
PlotMethodGroup plot_view_methods() { return {METHODS, PROPERTIES}; }

}  // namespace vexlor_py
