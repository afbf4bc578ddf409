#include "args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "convert.hpp"
#include "errors.hpp"
#include "vexlor_bind/helpers.hpp"
#include "vexlor_bind/trace_args.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/ticks.hpp"

namespace vexlor_py {

namespace {

constexpr const char* MIXED_X = "cannot mix datetime and numeric x on one plot";

// The module numpy when the host has imported it (borrowed), else null.
PyObject* loaded_numpy() {
    PyObject* modules = PySys_GetObject("modules");  // borrowed; never sets an error
    if (modules == nullptr || !PyDict_Check(modules)) return nullptr;
    PyObject* numpy = PyDict_GetItemString(modules, "numpy");  // borrowed; never sets an error
    return numpy;
}

bool is_ndarray(PyObject* numpy, PyObject* o) {
    Ref ndarray(PyObject_GetAttrString(numpy, "ndarray"));
    if (!ndarray) {
        PyErr_Clear();
        return false;
    }
    const int r = PyObject_IsInstance(o, ndarray.get());
    if (r < 0) PyErr_Clear();
    return r == 1;
}

// A NumPy datetime or timedelta scalar: float() would turn it into a raw
// count in its unit, a meaningless number.
bool is_numpy_time_scalar(PyObject* o) { return is_numpy_scalar(o, {"datetime64", "timedelta64"}); }

}  // namespace

// A read-only view of an object's buffer, released with the view (outside
// the file's own namespace: Numbers holds one).
class BufferView {
public:
    explicit BufferView(PyObject* o) {
        ok_ = PyObject_GetBuffer(o, &view_, PyBUF_RECORDS_RO) == 0;
        if (!ok_) PyErr_Clear();
    }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
    ~BufferView() {
        if (ok_) PyBuffer_Release(&view_);
    }
    bool ok() const { return ok_; }
    const Py_buffer& view() const { return view_; }

    // The element code of a one-dimensional buffer in native byte order
    // ('f', 'd', 'q', 'l', ...), or 0.
    char native_code() const {
        if (!ok_ || view_.ndim != 1 || view_.format == nullptr) return 0;
        const char* f = view_.format;
        if (*f == '@' || *f == '=' || (*f == '<' && std::endian::native == std::endian::little) ||
            (*f == '>' && std::endian::native == std::endian::big)) {
            ++f;
        }
        if (f[0] == 0 || f[1] != 0) return 0;
        return f[0];
    }

private:
    Py_buffer view_{};
    bool ok_ = false;
};

namespace {

// Reads a buffer's elements of type T into `out` (converted by `conv`): one
// tight pass when contiguous, the stride otherwise. The
// output is written once (no zero fill first): fresh pages are costly.
template <class T, class U, class Conv>
void read_elements(const Py_buffer& v, std::vector<U>& out, Conv conv) {
    const Py_ssize_t n = v.shape != nullptr ? v.shape[0] : v.len / static_cast<Py_ssize_t>(sizeof(T));
    const Py_ssize_t stride = v.strides != nullptr ? v.strides[0] : static_cast<Py_ssize_t>(sizeof(T));
    const auto* base = static_cast<const char*>(v.buf);
    out.clear();
    if (stride == static_cast<Py_ssize_t>(sizeof(T)) && reinterpret_cast<std::uintptr_t>(base) % alignof(T) == 0) {
        // One tight pass the compiler vectorises.
        out.resize(static_cast<std::size_t>(n));
        const T* p = reinterpret_cast<const T*>(base);
        U* q = out.data();
        for (Py_ssize_t i = 0; i < n; ++i) q[i] = conv(p[i]);
        return;
    }
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        T t;
        std::memcpy(&t, base + i * stride, sizeof(T));
        out.push_back(conv(t));
    }
}

// The numeric sequence path: each element converted to f32 or f64 (U) in order.
template <class U>
std::vector<U> sequence_to(PyObject* o, const char* what) {
    if (PyUnicode_Check(o)) type_error(fmt::format("{} must be a sequence of numbers, not str", what));
    std::vector<U> out;
    out.reserve(sequence_length(o, what));
    for_each_item(o, what, [&](PyObject* item, std::size_t i) {
        if (is_numpy_time_scalar(item)) {
            type_error(fmt::format("{}[{}] is a NumPy {}, not a number", what, i, type_name(item)));
        }
        if (PyFloat_Check(item)) {
            out.push_back(static_cast<U>(PyFloat_AsDouble(item)));
            return;
        }
        out.push_back(static_cast<U>(to_f64(item, what)));
    });
    return out;
}

__extension__ typedef __int128 Wide;  // exact products of a datetime64 count and its unit

Wide floor_div(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    if (a % b < 0) --q;
    return q;
}

// What one count of a datetime64 unit spans: `months` calendar months (the Y
// and M units), or else `seconds` / `per_second` seconds. A generic (unitless)
// array counts nanoseconds, as NumPy's cast to nanoseconds reads it.
struct TimeUnit {
    std::int64_t months = 0;
    std::int64_t seconds = 0;
    std::int64_t per_second = 1;
    // Nanoseconds in one count when that is a whole number that fits, else 0:
    // the one multiplication that reads the common units.
    std::int64_t ns_per_count = 0;
};

// The span of one count of `multiplier` x `unit` (NumPy's unit code); null for
// a code NumPy does not have.
std::optional<TimeUnit> time_unit(std::string_view unit, std::int64_t multiplier) {
    struct Row {
        std::string_view code;
        TimeUnit span;
    };
    static constexpr Row UNITS[] = {
        {"Y", {12, 0, 1}},
        {"M", {1, 0, 1}},
        {"W", {0, 604'800, 1}},
        {"D", {0, 86'400, 1}},
        {"h", {0, 3'600, 1}},
        {"m", {0, 60, 1}},
        {"s", {0, 1, 1}},
        {"ms", {0, 1, 1'000}},
        {"us", {0, 1, 1'000'000}},
        {"ns", {0, 1, 1'000'000'000}},
        {"ps", {0, 1, 1'000'000'000'000}},
        {"fs", {0, 1, 1'000'000'000'000'000}},
        {"as", {0, 1, 1'000'000'000'000'000'000}},
        {"generic", {0, 1, 1'000'000'000}},
    };
    for (const Row& row : UNITS) {
        if (row.code != unit) continue;
        TimeUnit span = row.span;
        span.months *= multiplier;  // multiplier < 2^31: no overflow
        span.seconds *= multiplier;
        if (span.months == 0 && span.per_second <= 1'000'000'000) {
            const Wide ns = Wide{span.seconds} * (1'000'000'000 / span.per_second);
            if (ns <= std::numeric_limits<std::int64_t>::max()) span.ns_per_count = static_cast<std::int64_t>(ns);
        }
        return span;
    }
    return std::nullopt;
}

// Seconds since 1970-01-01 UTC of `count` units (NaN for not-a-time). Where
// whole nanoseconds hold the time (late 1677 to early 2262) the result is that
// count of nanoseconds over 1e9, rounded down to a nanosecond for the units
// finer than one, exactly as NumPy's cast to nanoseconds reads it. Further out
// it is the exact time (in 128 bits, without that cast, whose 64-bit count
// would wrap around) rounded to the nearest f64: every year keeps its date.
double datetime64_seconds(std::int64_t count, const TimeUnit& unit) {
    if (count == std::numeric_limits<std::int64_t>::min()) return std::nan("");
    std::int64_t ns = 0;
    if (unit.ns_per_count != 0 && !__builtin_mul_overflow(count, unit.ns_per_count, &ns)) {
        return static_cast<double>(ns) / 1e9;
    }
    Wide num = 0;  // the time is num / den seconds
    Wide den = 1;
    if (unit.months != 0) {
        const Wide months = Wide{count} * unit.months;
        const Wide year = 1970 + floor_div(months, 12);
        const auto month = static_cast<std::uint32_t>(months - floor_div(months, 12) * 12 + 1);
        // The calendar repeats every 400 years (146097 days), so whole cycles
        // are counted apart and any year fits the 32-bit day rule.
        const Wide cycles = floor_div(year, 400);
        const auto year_in_cycle = static_cast<std::int32_t>(year - cycles * 400);
        num = (cycles * 146'097 + vexlor_core::ticks::days_from_civil(year_in_cycle, month, 1)) * 86'400;
    } else {
        num = Wide{count} * unit.seconds;
        den = unit.per_second;
    }
    // |num| < 2^96 keeps num x 1e9 inside 128 bits; anything larger lies far
    // beyond the nanosecond range anyway.
    constexpr Wide NS_PER_S = 1'000'000'000;
    if (num < (Wide{1} << 96) && num > -(Wide{1} << 96)) {
        const Wide wide_ns = floor_div(num * NS_PER_S, den);
        if (wide_ns >= std::numeric_limits<std::int64_t>::min() &&
            wide_ns <= std::numeric_limits<std::int64_t>::max()) {
            return static_cast<double>(static_cast<std::int64_t>(wide_ns)) / 1e9;
        }
    }
    // Rounded once: above 2^53 doubles are integers at least 2 apart, so a
    // fraction only decides a tie between two of them and counts as one bit.
    const Wide whole = floor_div(num, den);
    const Wide rest = num - whole * den;  // [0, den)
    constexpr Wide EXACT = Wide{1} << 53;
    if (whole >= EXACT || whole < -EXACT) return static_cast<double>(2 * whole + (rest != 0 ? 1 : 0)) / 2;
    return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(den);
}

// datetime64 (any unit): the raw counts through NumPy's own cast to int64,
// then seconds since the epoch from the counts and the unit, NaN for
// not-a-time. False when `o` does not become a datetime64 array.
bool read_datetime64(PyObject* o, std::vector<double>& out) {
    PyObject* numpy = loaded_numpy();
    if (numpy == nullptr) return false;
    Ref arr(PyObject_CallMethod(numpy, "asarray", "O", o));
    if (!arr) {
        PyErr_Clear();
        return false;
    }
    Ref dtype(PyObject_GetAttrString(arr.get(), "dtype"));
    if (!dtype) {
        PyErr_Clear();
        return false;
    }
    if (!attr_text_is(dtype.get(), "kind", "M")) return false;
    Ref data = owned(PyObject_CallMethod(numpy, "datetime_data", "O", dtype.get()));
    const auto unit_and_multiplier = tuple_items(data.get(), "datetime64 unit", 2);
    const std::string unit_code = to_string(unit_and_multiplier[0], "datetime64 unit");
    const auto unit =
        time_unit(unit_code, to_signed(unit_and_multiplier[1], "datetime64 unit multiplier", 1, INT32_MAX));
    if (!unit) type_error(fmt::format("datetime64 x values have the unknown unit {}", unit_code));
    Ref ints = owned(PyObject_CallMethod(arr.get(), "astype", "s", "int64"));
    BufferView buffer(ints.get());
    const char element = buffer.native_code();
    if (!((element == 'q' || element == 'l') && buffer.view().itemsize == 8)) {
        type_error("datetime64 x values must form a one-dimensional array");
    }
    read_elements<std::int64_t>(buffer.view(), out, [&](std::int64_t v) { return datetime64_seconds(v, *unit); });
    return true;
}

// A sequence of datetime.datetime: seconds since the epoch (naive ones read
// as UTC). False when the sequence is empty or does not start with a datetime.
bool read_datetimes(PyObject* o, std::vector<double>& out) {
    Ref module = owned(PyImport_ImportModule("datetime"));
    Ref datetime = owned(PyObject_GetAttrString(module.get(), "datetime"));
    const std::size_t n = sequence_length(o, "x");
    if (n == 0) return false;
    {
        Ref first = owned(PySequence_GetItem(o, 0));
        if (check(PyObject_IsInstance(first.get(), datetime.get())) != 1) return false;
    }
    Ref timezone = owned(PyObject_GetAttrString(module.get(), "timezone"));
    Ref utc = owned(PyObject_GetAttrString(timezone.get(), "utc"));
    out.reserve(n);
    for_each_item(o, "x", [&](PyObject* item, std::size_t) {
        if (check(PyObject_IsInstance(item, datetime.get())) != 1) value_error(MIXED_X);
        Ref tz = owned(PyObject_GetAttrString(item, "tzinfo"));
        Ref aware;
        if (tz.get() == Py_None) {
            Ref replace = owned(PyObject_GetAttrString(item, "replace"));
            Ref args = owned(PyTuple_New(0));
            Ref kwargs = owned(PyDict_New());
            check(PyDict_SetItemString(kwargs.get(), "tzinfo", utc.get()));
            aware = owned(PyObject_Call(replace.get(), args.get(), kwargs.get()));
        } else {
            aware = Ref(Py_NewRef(item));
        }
        Ref ts = owned(PyObject_CallMethod(aware.get(), "timestamp", nullptr));
        const double v = PyFloat_AsDouble(ts.get());
        if (v == -1.0 && PyErr_Occurred()) throw Raised{};
        out.push_back(v);
    });
    return true;
}

// Each variant's failure, for the message of a failed extraction.
std::string rgb_failure(PyObject* o) {
    if (!PyTuple_Check(o)) return "not a tuple";
    if (PyTuple_Size(o) != 3) return fmt::format("a tuple of {} items", PyTuple_Size(o));
    for (Py_ssize_t i = 0; i < 3; ++i) {
        PyObject* c = PyTuple_GetItem(o, i);
        if (!PyIndex_Check(c)) return fmt::format("channel {} is {}, not an int", i, type_name(c));
        Ref index(PyNumber_Index(c));
        const long v = index ? PyLong_AsLong(index.get()) : -1;
        if (PyErr_Occurred()) PyErr_Clear();
        if (v < 0 || v > 255) return fmt::format("channel {} is outside 0..255", i);
    }
    return {};
}

}  // namespace

bool numpy_loaded() { return loaded_numpy() != nullptr; }

ColorArg ColorArg::from(PyObject* o, const char* what) {
    const std::string rgb_reason = rgb_failure(o);
    if (rgb_reason.empty()) {
        std::uint8_t ch[3];
        for (Py_ssize_t i = 0; i < 3; ++i) {
            Ref index = owned(PyNumber_Index(PyTuple_GetItem(o, i)));
            ch[i] = static_cast<std::uint8_t>(PyLong_AsLong(index.get()));
        }
        return {vexlor_core::Rgb{ch[0], ch[1], ch[2]}};
    }
    if (PyUnicode_Check(o)) return {to_string(o, what)};
    type_error(fmt::format("{} must be a colour: an (r, g, b) tuple of ints 0..255 ({}) or a str (not {})", what,
                           rgb_reason, type_name(o)));
}

vexlor_core::Rgb ColorArg::rgb() const {
    if (const auto* rgb = std::get_if<vexlor_core::Rgb>(&value)) return *rgb;
    auto parsed = vexlor_bind::parse_color(std::get<std::string>(value));
    if (!parsed) bind_to_py(parsed.error());
    return *parsed;
}

ElementArg ElementArg::from(PyObject* o, const char* what) {
    if (PyIndex_Check(o) && !PyBool_Check(o)) return {to_usize(o, what)};
    if (PyTuple_Check(o) && PyTuple_Size(o) == 2 && PyUnicode_Check(PyTuple_GetItem(o, 0)) &&
        PyIndex_Check(PyTuple_GetItem(o, 1))) {
        std::string kind = to_string(PyTuple_GetItem(o, 0), what);
        return {std::pair{std::move(kind), to_usize(PyTuple_GetItem(o, 1), what)}};
    }
    type_error(fmt::format("{} must be a node index (a non-negative int) or a (kind, index) tuple, not {}", what,
                           type_name(o)));
}

std::optional<vexlor_core::Element> to_element(const std::optional<ElementArg>& element) {
    if (!element) return std::nullopt;
    if (const auto* index = std::get_if<std::size_t>(&element->value)) return vexlor_core::Element::node(*index);
    const auto& [kind, index] = std::get<std::pair<std::string, std::size_t>>(element->value);
    if (kind == "node") return vexlor_core::Element::node(index);
    if (kind == "edge") return vexlor_core::Element::edge(index);
    value_error(fmt::format("element kind must be 'node' or 'edge', got {}", vexlor_bind::quote(kind)));
}

ColorwayArg ColorwayArg::from(PyObject* o, const char* what) {
    if (PyUnicode_Check(o)) return {to_string(o, what)};
    if (PySequence_Check(o)) {
        std::vector<ColorArg> colors;
        for_each_item(o, what, [&](PyObject* item, std::size_t) { colors.push_back(ColorArg::from(item, what)); });
        return {std::move(colors)};
    }
    type_error(fmt::format("{} must be a palette name (str) or a sequence of colours, not {}", what, type_name(o)));
}

Numbers::Numbers() = default;
Numbers::Numbers(std::vector<double> values) : size_(values.size()), owned_(std::move(values)) {}
Numbers::Numbers(Numbers&&) noexcept = default;
Numbers& Numbers::operator=(Numbers&&) noexcept = default;
Numbers::~Numbers() = default;

std::optional<Numbers> Numbers::from_array(PyObject* o) {
    PyObject* numpy = loaded_numpy();
    if (numpy == nullptr || !is_ndarray(numpy, o)) return std::nullopt;
    auto buffer = std::make_unique<BufferView>(o);
    const char code = buffer->native_code();
    const Py_buffer& v = buffer->view();
    if (!((code == 'f' && v.itemsize == 4) || (code == 'd' && v.itemsize == 8))) return std::nullopt;
    Numbers out;
    out.code_ = code;
    out.base_ = static_cast<const char*>(v.buf);
    out.size_ = static_cast<std::size_t>(v.shape != nullptr ? v.shape[0] : v.len / v.itemsize);
    out.stride_ = v.strides != nullptr ? v.strides[0] : v.itemsize;
    out.buffer_ = std::move(buffer);
    return out;
}

Numbers Numbers::from(PyObject* o, const char* what) {
    if (auto array = from_array(o)) return std::move(*array);
    return Numbers(sequence_to<double>(o, what));
}

std::span<const double> Numbers::f64_span() const {
    if (!buffer_) return owned_;
    if (code_ == 'd' && stride_ == static_cast<std::ptrdiff_t>(sizeof(double)) &&
        reinterpret_cast<std::uintptr_t>(base_) % alignof(double) == 0)
        return {reinterpret_cast<const double*>(base_), size_};
    return {};
}

std::span<const float> Numbers::f32_span() const {
    if (buffer_ && code_ == 'f' && stride_ == static_cast<std::ptrdiff_t>(sizeof(float)) &&
        reinterpret_cast<std::uintptr_t>(base_) % alignof(float) == 0)
        return {reinterpret_cast<const float*>(base_), size_};
    return {};
}

double Numbers::operator[](std::size_t i) const {
    if (!buffer_) return owned_[i];
    const char* p = base_ + static_cast<std::ptrdiff_t>(i) * stride_;
    if (code_ == 'f') {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

void Numbers::read_values(std::size_t from, std::span<double> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*this)[from + i];
}

namespace {
// Values handled at a time where they pass through a buffer on the stack:
// small enough to stay in the first-level cache.
constexpr std::size_t PIECE = 2048;
}  // namespace

std::optional<double> Numbers::find_first(bool (*pred)(double)) const {
    if (const auto all = f64_span(); all.size() == size_) {
        const auto it = std::find_if(all.begin(), all.end(), pred);
        return it == all.end() ? std::nullopt : std::optional<double>(*it);
    }
    for (std::size_t i = 0; i < size_; ++i)
        if (const double v = (*this)[i]; pred(v)) return v;
    return std::nullopt;
}

void Numbers::read_offsets(std::size_t from, double origin, std::span<float> out) const {
    if (const auto all = f64_span(); all.size() == size_) {
        vexlor_core::offsets_f32(all.subspan(from, out.size()), origin, out);
        return;
    }
    if (const auto all = f32_span(); all.size() == size_ && origin == 0.0) {
        // A float32 value is its own offset from 0.
        std::memcpy(out.data(), all.data() + from, out.size() * sizeof(float));
        return;
    }
    double values[PIECE];
    for (std::size_t done = 0; done < out.size(); done += PIECE) {
        const std::size_t k = std::min(PIECE, out.size() - done);
        read_values(from + done, {values, k});
        vexlor_core::offsets_f32({values, k}, origin, out.subspan(done, k));
    }
}

namespace {
// Values converted per piece of work on the worker pool: big enough that
// handing out a piece costs nothing next to it.
constexpr std::size_t POOL_PIECE = std::size_t{1} << 16;

// Runs fn(from, count) over [0, n) in pieces of POOL_PIECE on the worker
// pool (on the calling thread when there is one piece). The pieces read the
// held buffers and write disjoint ranges; none calls into Python.
template <class Fn>
void over_pieces(std::size_t n, const Fn& fn) {
    const std::size_t pieces = (n + POOL_PIECE - 1) / POOL_PIECE;
    if (pieces < 2) {
        if (n > 0) fn(std::size_t{0}, n);
        return;
    }
    vexlor_core::parallel_for(pieces, [&](std::size_t q) {
        const std::size_t from = q * POOL_PIECE;
        fn(from, std::min(POOL_PIECE, n - from));
    });
}
}  // namespace

void Numbers::write_offsets(double origin, std::span<float> out) const {
    over_pieces(out.size(), [&](std::size_t from, std::size_t k) { read_offsets(from, origin, out.subspan(from, k)); });
}

void Numbers::append_offsets(double origin, std::vector<float>& out) const {
    // Written once, in pieces on the worker pool, into storage on huge pages
    // whose pages the pool has faulted in.
    const std::size_t had = out.size();
    vexlor_core::resize_big(out, had + size_);
    write_offsets(origin, std::span<float>(out).subspan(had));
}

void append_zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs, std::vector<vexlor_core::P3>& points) {
    const std::size_t n = std::min({xs.size(), ys.size(), zs.size()});
    const std::size_t had = points.size();
    vexlor_core::resize_big(points, had + n);
    vexlor_core::P3* const out = points.data() + had;
    over_pieces(n, [&](std::size_t start, std::size_t count) {
        float x[PIECE], y[PIECE], z[PIECE];
        for (std::size_t from = start; from < start + count; from += PIECE) {
            const std::size_t k = std::min(PIECE, start + count - from);
            xs.read_offsets(from, 0.0, {x, k});
            ys.read_offsets(from, 0.0, {y, k});
            zs.read_offsets(from, 0.0, {z, k});
            for (std::size_t i = 0; i < k; ++i) out[from + i] = vexlor_core::P3{x[i], y[i], z[i]};
        }
    });
}

std::vector<vexlor_core::P3> zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs) {
    std::vector<vexlor_core::P3> points;
    append_zip3(xs, ys, zs, points);
    return points;
}

std::vector<float> to_coords(PyObject* o, const char* what) { return Numbers::from(o, what).offsets(0.0); }

AxisOrigin axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis,
                       std::initializer_list<std::reference_wrapper<const Numbers>> lists) {
    AxisOrigin out{axis, plot.origin(axis), false};
    if (plot.origin_fixed(axis)) return out;
    for (const Numbers& list : lists)
        if (const auto v = list.find_first(&vexlor_core::fixes_origin)) {
            out.origin = *plot.origin_to_fix(axis, *v);
            out.fixes = true;
            return out;
        }
    return out;
}

AxisOrigin grown_axis_origin(const vexlor_core::Plot& plot, vexlor_core::Axis2d axis, const Numbers& values) {
    if (!plot.origin_fixed(axis)) return axis_origin(plot, axis, {values});
    AxisOrigin out{axis, plot.origin(axis), false};
    if (!plot.takes_origin(axis)) return out;
    std::optional<double> last;
    for (std::size_t i = values.size(); i > 0 && !last; --i)
        if (std::isfinite(values[i - 1])) last = values[i - 1];
    if (!last) return out;
    // The newest value moves the origin only when every series on the axis
    // has left it behind as well: series of different magnitudes on one axis
    // never pull it to and fro.
    std::vector<double> newest{*last};
    for (const double v : plot.newest_values(axis)) newest.push_back(v);
    if (const auto moved = vexlor_core::followed_origin(newest, out.origin)) {
        out.origin = *moved;
        out.fixes = true;
    }
    return out;
}

XCoords XCoords::from(PyObject* o, const char* what) {
    XCoords x;
    if (auto array = Numbers::from_array(o)) {
        x.numeric = std::move(*array);
        return x;
    }
    // A datetime64 array (even an empty one) holds times, never numbers.
    PyObject* numpy = loaded_numpy();
    if (numpy != nullptr && is_ndarray(numpy, o) && read_datetime64(o, x.seconds)) {
        x.is_time = true;
        return x;
    }
    const bool is_str = PyUnicode_Check(o);
    if (!is_str && PySequence_Check(o)) {
        try {
            x.numeric = Numbers(sequence_to<double>(o, what));
            return x;
        } catch (const Raised&) {
            PyErr_Clear();  // not numbers: datetimes are tried next
        }
    }
    if (read_datetime64(o, x.seconds)) {
        x.is_time = true;
        return x;
    }
    if (!is_str && PySequence_Check(o) && read_datetimes(o, x.seconds)) {
        x.is_time = true;
        return x;
    }
    // Neither numbers nor times: report the numeric conversion's own error.
    x.numeric = Numbers(sequence_to<double>(o, what));
    return x;
}

ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs, vexlor_core::Axis2d axis) {
    using vexlor_core::Axis2d;
    ResolvedX out;
    out.origin.axis = axis;
    // Times count from the epoch of the axis they lie on: x, or the primary
    // y axis for the positions of horizontal bars.
    const std::optional<double>& plot_epoch = axis == Axis2d::Y ? plot.y_epoch : plot.x_epoch;
    if (!xs.is_time) {
        if (plot_epoch) value_error(MIXED_X);
        out.origin = axis_origin(plot, axis, {xs.numeric});
        out.values = out.origin.offsets(xs.numeric);
        return out;
    }
    if (axis != Axis2d::X && axis != Axis2d::Y)
        value_error("datetime positions of horizontal bars go on the primary y axis (axis=\"y\")");
    double epoch = 0.0;
    if (plot_epoch) {
        epoch = *plot_epoch;
    } else {
        for (const auto& trace : plot.traces) {
            if (!trace.is_3d()) value_error(MIXED_X);
        }
        // UTC midnight of the first valid sample's day (not-a-time is skipped).
        for (const double v : xs.seconds) {
            if (std::isfinite(v)) {
                epoch = std::floor(v / 86400.0) * 86400.0;
                break;
            }
        }
        out.new_epoch = epoch;
    }
    out.values.resize(xs.seconds.size());
    for (std::size_t i = 0; i < xs.seconds.size(); ++i) out.values[i] = static_cast<float>(xs.seconds[i] - epoch);
    return out;
}

}  // namespace vexlor_py
