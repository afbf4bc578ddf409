// Small shared pieces of the view, camera and hover methods of Plot: the call
// frame (bind the arguments, take the plot's borrow, run the body under
// `guarded`) and the optional argument forms they use.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "args.hpp"
#include "convert.hpp"
#include "numbers.hpp"
#include "plot_methods.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"

namespace vexlor_py::methods {

enum class Borrow { Shared, Exclusive };

// Binds the arguments to `params`, takes the plot's borrow and runs
// body(bound arguments, engine plot), which returns the result reference.
// A reader (Borrow::Shared) is handed the plot as const, so it cannot change
// what other shared borrowers may be reading; a writer (Borrow::Exclusive)
// gets it mutable.
template <Borrow B, std::size_t N, class F>
PyObject* call(const char* name, const Param (&params)[N], PyObject* self, PyObject* args, PyObject* kwargs, F&& body) {
    return guarded([&]() -> PyObject* {
        PyObject* a[N == 0 ? 1 : N] = {};
        bind_args(name, args, kwargs, std::span<const Param>(params, N), std::span<PyObject*>(a, N));
        if constexpr (B == Borrow::Exclusive) {
            ExclusiveBorrow b(borrow_of(self));
            return body(a, plot_of(self)).release();
        } else {
            SharedBorrow b(borrow_of(self));
            return body(a, std::as_const(plot_of(self))).release();
        }
    });
}

// The same for a method without arguments (METH_NOARGS) or a property getter.
template <Borrow B, class F>
PyObject* call0(PyObject* self, F&& body) {
    return guarded([&]() -> PyObject* {
        if constexpr (B == Borrow::Exclusive) {
            ExclusiveBorrow b(borrow_of(self));
            return body(plot_of(self)).release();
        } else {
            SharedBorrow b(borrow_of(self));
            return body(std::as_const(plot_of(self))).release();
        }
    });
}

template <class T>
T value_or_raise(std::expected<T, vexlor_bind::BindError> r) {
    if (!r) bind_to_py(r.error());
    return std::move(*r);
}
inline void value_or_raise(std::expected<void, vexlor_bind::BindError> r) {
    if (!r) bind_to_py(r.error());
}

inline Ref none() {
    Py_INCREF(Py_None);
    return Ref(Py_None);
}

// Parameters whose default is None: absent and None both give none.
inline bool absent(PyObject* o) { return o == nullptr || is_none(o); }
inline std::optional<std::string> opt_text(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    return to_string(o, what);
}
inline std::optional<double> opt_f64(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    return to_f64(o, what);
}
inline std::optional<float> opt_f32(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    return to_f32(o, what);
}
// Optional arguments whose default is None: absent and None mean the same.
inline std::optional<ColorArg> opt_color(PyObject* o, const char* what) {
    if (o == nullptr || is_none(o)) return std::nullopt;
    return ColorArg::from(o, what);
}

// Optional arguments with a value as default: None is refused.
inline std::string word_or(PyObject* o, const char* what, const char* fallback) {
    if (o == nullptr) return fallback;
    refuse_none(o, what);
    return to_string(o, what);
}

inline float f32_or(PyObject* o, const char* what, float fallback) {
    if (o == nullptr) return fallback;
    refuse_none(o, what);
    return to_f32(o, what);
}

inline bool flag_or(PyObject* o, const char* what, bool fallback) {
    if (o == nullptr) return fallback;
    refuse_none(o, what);
    return to_flag(o, what);
}

inline std::vector<float> coords_arg(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_coords(o, what);
}

// A list of numbers read where it lies (Numbers): values stored as offsets
// from an origin of their own.
inline Numbers values_arg(PyObject* o, const char* what) {
    refuse_none(o, what);
    return Numbers::from(o, what);
}

// Rows of numbers (a 2D array row by row), each row read by `read` under
// its own name ("zs[2]"); a str is refused at either level.
template <class Row>
std::vector<Row> rows_of(PyObject* o, const char* what, Row (*read)(PyObject*, const char*)) {
    refuse_none(o, what);
    if (PyUnicode_Check(o)) type_error(fmt::format("{} must be a sequence of sequences of numbers, not str", what));
    const ArgName name(what);
    std::vector<Row> rows;
    reserve_items(rows, sequence_length(o, name), name);
    for_each_item(o, name,
                  [&](PyObject* row, std::size_t i) { rows.push_back(read(row, name.item(i).str().c_str())); });
    return rows;
}
// Rows of values that go onto a 2D axis.
inline std::vector<Numbers> value_rows_arg(PyObject* o, const char* what) { return rows_of(o, what, &Numbers::from); }
// The points (xs[i], ys[i], zs[i]) of three coordinate lists, converted in
// that order, up to the shortest of them, and the origins they count from.
struct PointLists {
    Numbers x, y, z;

    vexlor_core::Origin3 origins() const { return {origin_of(x), origin_of(y), origin_of(z)}; }
    std::vector<vexlor_core::P3> points(const vexlor_core::Origin3& origin) const { return zip3(x, y, z, origin); }
};
inline PointLists point_lists_arg(PyObject* xs, PyObject* ys, PyObject* zs) {
    Numbers x = values_arg(xs, "xs");
    Numbers y = values_arg(ys, "ys");
    Numbers z = values_arg(zs, "zs");
    return {std::move(x), std::move(y), std::move(z)};
}
// The points, counting from origins of their own.
struct PointsArg {
    std::vector<vexlor_core::P3> points;
    vexlor_core::Origin3 origin{};
};
inline PointsArg points_arg(PyObject* xs, PyObject* ys, PyObject* zs) {
    const PointLists lists = point_lists_arg(xs, ys, zs);
    const vexlor_core::Origin3 origin = lists.origins();
    return {lists.points(origin), origin};
}

// The colour of a new trace: the one given, else the palette's next.
inline vexlor_core::Rgb pick_color(const vexlor_core::Plot& plot, const std::optional<ColorArg>& color) {
    return plot.resolve_color(color ? std::optional<vexlor_core::Rgb>(color->rgb()) : std::nullopt);
}

// Rows of numbers as f32.
inline std::vector<std::vector<float>> rows_arg(PyObject* o, const char* what) { return rows_of(o, what, &to_coords); }

// Required parameters: None refused.
inline bool flag(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_flag(o, what);
}
inline std::string word(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_string(o, what);
}
inline double f64(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_f64(o, what);
}
inline float f32(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_f32(o, what);
}
inline std::size_t usize(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_usize(o, what);
}
// None or an (lo, hi) tuple of numbers.
inline std::optional<std::pair<double, double>> opt_pair(PyObject* o, const char* what) {
    if (absent(o)) return std::nullopt;
    const ArgName name(what);
    const auto items = tuple_items(o, name, 2);
    const double lo = to_f64(items[0], name.item(0));
    const double hi = to_f64(items[1], name.item(1));
    return std::pair{lo, hi};
}

// The geometry of the full-resolution frame whose size two arguments give,
// converted in order as "px_w" and "px_h": the layout the engine's pointer
// operations map a method's pixels through, the same the render methods
// draw at that size.
inline vexlor_core::FrameGeometry frame_arg(const vexlor_core::Plot& plot, PyObject* px_w, PyObject* px_h) {
    const std::size_t w = usize(px_w, "px_w");
    const std::size_t h = usize(px_h, "px_h");
    return vexlor_core::frame_geometry(plot, w, h);
}

// Python values out.
inline Ref opt_str(const std::optional<std::string>& s) { return s ? py_str(*s) : none(); }
inline Ref pair_tuple(double a, double b) { return py_tuple(py_float(a), py_float(b)); }
inline Ref opt_pair_tuple(const std::optional<std::pair<double, double>>& p) {
    return p ? pair_tuple(p->first, p->second) : none();
}
inline Ref opt_int(const std::optional<std::size_t>& v) { return v ? py_int(*v) : none(); }

}  // namespace vexlor_py::methods
