// The argument forms of the Plot methods: colours, graph elements, palettes,
// coordinate lists and x values with datetimes. NumPy arrays are read through
// the buffer protocol, and only when the host has already imported NumPy;
// the module never imports it itself.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "py.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// A colour: an (r, g, b) tuple of ints 0..255, or a text such as "#e63c78" or "red".
struct ColorArg {
    std::variant<vexlor_core::Rgb, std::string> value;

    // Tries the tuple, then the text; TypeError naming both forms otherwise.
    static ColorArg from(PyObject* o, const char* what);
    // The RGB triple; a text that is no colour raises ValueError with the colour message.
    vexlor_core::Rgb rgb() const;
};

// A graph element: an int (a node's flat index) or a (kind, index) tuple.
struct ElementArg {
    std::variant<std::size_t, std::pair<std::string, std::size_t>> value;

    static ElementArg from(PyObject* o, const char* what);
};
// None for none; a kind other than "node" or "edge" raises ValueError.
std::optional<vexlor_core::Element> to_element(const std::optional<ElementArg>& element);

// A palette: a built-in palette name, or a sequence of colours.
struct ColorwayArg {
    std::variant<std::string, std::vector<ColorArg>> value;

    static ColorwayArg from(PyObject* o, const char* what);
};

// True when the host has imported NumPy (a look into sys.modules; never fails).
bool numpy_loaded();

class BufferView;

// The numbers of one coordinate list, read where they lie: a one-dimensional
// float32 or float64 NumPy array is read in place from its buffer, which is
// held for the object's lifetime (the array can neither go away nor change
// size meanwhile; a NumPy array is read during the call only); any other
// sequence is read once, element by element, to f64.
class Numbers {
public:
    Numbers();
    explicit Numbers(std::vector<double> values);
    Numbers(Numbers&&) noexcept;
    Numbers& operator=(Numbers&&) noexcept;
    ~Numbers();

    // A 1-D float32/float64 NumPy array or any sequence of numbers. A str, a
    // non-sequence, an element that is no number, and NumPy datetime values
    // (which would read as huge counts) raise TypeError.
    static Numbers from(PyObject* o, const char* what);
    // The array form alone: none (and no error set) when `o` is not a 1-D
    // float32 or float64 NumPy array, or NumPy is not loaded.
    static std::optional<Numbers> from_array(PyObject* o);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The value at i as f64 (i < size()).
    double operator[](std::size_t i) const;
    // The first value for which `pred` holds, if any.
    std::optional<double> find_first(bool (*pred)(double)) const;
    // offset_f32(value, origin) of the values from `from` on into `out`
    // (from + out.size() <= size()).
    void read_offsets(std::size_t from, double origin, std::span<float> out) const;
    // Every value as its offset from `origin` into `out` (out.size() ==
    // size()), in pieces on the worker pool.
    void write_offsets(double origin, std::span<float> out) const;
    // Every value as its offset from `origin`, appended to `out`: written
    // once, in pieces on the worker pool, into storage on huge pages.
    void append_offsets(double origin, std::vector<float>& out) const;
    std::vector<float> offsets(double origin) const {
        std::vector<float> out;
        append_offsets(origin, out);
        return out;
    }

private:
    // Values [from, from + out.size()) as f64, for a non-contiguous or
    // float32 buffer.
    void read_values(std::size_t from, std::span<double> out) const;
    // The values as one f64 span when they are stored so (a contiguous
    // float64 buffer, or the values of a sequence), else empty.
    std::span<const double> f64_span() const;
    // The values as one f32 span when they are a contiguous float32 buffer.
    std::span<const float> f32_span() const;

    std::unique_ptr<BufferView> buffer_;
    const char* base_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    char code_ = 0;  // 'f' or 'd' for a buffer
    std::size_t size_ = 0;
    std::vector<double> owned_;
};

// The points (xs[i], ys[i], zs[i]) up to the shortest of the three, written
// once into storage on huge pages.
std::vector<vexlor_core::P3> zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs);
// The same points appended to `points`, written once in pieces on the
// worker pool.
void append_zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs, std::vector<vexlor_core::P3>& points);

// A list of f32 from the forms and with the refusals of Numbers::from.
std::vector<float> to_coords(PyObject* o, const char* what);

// The value origin a 2D axis counts from once a call's values are on it, and
// whether the call moves it there (fixes or moves it). Committed only once
// the trace is added or grown, so a failed call leaves the plot as it was.
struct AxisOrigin {
    vexlor_core::Axis2d axis = vexlor_core::Axis2d::X;
    double origin = 0.0;
    bool fixes = false;

    // Each value as its correctly rounded f32 offset from the origin.
    std::vector<float> offsets(const Numbers& values) const { return values.offsets(origin); }
    // Moves the plot's axis to the origin when the call does.
    void commit(vexlor_core::Plot& plot) const {
        if (fixes) plot.rebase_origin(axis, origin);
    }
};
// The origin of `axis` once the lists (in order) are on it: the fixed one,
// else the one the first value that fixes an origin fixes (Plot::origin_to_fix);
// an axis no value fixes stays unfixed (origin 0).
AxisOrigin axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis,
                       std::initializer_list<std::reference_wrapper<const Numbers>> lists);
// The same for values appended to a series: a fixed origin moves to the last
// finite value once that and the newest value of every series on the axis
// (Plot::newest_values) lie 2^20 or more from it (followed_origin), so the
// newest values of a growing series stay precise.
AxisOrigin grown_axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis, const Numbers& values);

// x values: numbers (f64, unrounded) or times (f64 seconds since 1970-01-01
// UTC; NaN for NumPy's not-a-time).
struct XCoords {
    bool is_time = false;
    Numbers numeric;
    std::vector<double> seconds;

    static XCoords from(PyObject* o, const char* what);
};

// Positions ready for the engine, with the epoch that storing them needs when
// the plot has none yet, and the origin of numbers. Both are committed only
// once the trace is added, so a failed call leaves the plot as it was.
struct ResolvedX {
    std::vector<float> values;
    std::optional<double> new_epoch;
    AxisOrigin origin;
};
// Positions on `axis`: x, or a y axis for the positions of horizontal bars.
// Numbers need an axis without an epoch (x_epoch, or y_epoch on the primary
// y axis) and become offsets from the axis's origin (axis_origin); times take
// the axis's epoch or, on a plot without 2D traces, the UTC midnight of the
// first valid sample's day, and only x and the primary y axis take them.
// Otherwise ValueError "cannot mix datetime and numeric x on one plot", or
// that datetime positions go on the primary y axis.
ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs, vexlor_core::Axis2d axis = vexlor_core::Axis2d::X);
// Stores the epoch and the origin that resolve_x asked for, if any.
inline void commit_x(vexlor_core::Plot& plot, const ResolvedX& x) {
    if (x.new_epoch) (x.origin.axis == vexlor_core::Axis2d::Y ? plot.y_epoch : plot.x_epoch) = x.new_epoch;
    x.origin.commit(plot);
}

}  // namespace vexlor_py
