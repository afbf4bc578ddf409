#include "times.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "convert.hpp"
#include "errors.hpp"
#include "numpy.hpp"
#include "vexlor_core/ticks.hpp"

namespace vexlor_py {

namespace {

constexpr const char* MIXED_X = "cannot mix datetime and numeric x on one plot";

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

// The time of `count` units as exactly num / den seconds since 1970-01-01 UTC.
struct ExactTime {
    Wide num = 0;
    Wide den = 1;
};
ExactTime exact_time(std::int64_t count, const TimeUnit& unit) {
    if (unit.months == 0) return {Wide{count} * unit.seconds, unit.per_second};
    const Wide months = Wide{count} * unit.months;
    const Wide year = 1970 + floor_div(months, 12);
    const auto month = static_cast<std::uint32_t>(months - floor_div(months, 12) * 12 + 1);
    // The calendar repeats every 400 years (146097 days), so whole cycles
    // are counted apart and any year fits the 32-bit day rule.
    const Wide cycles = floor_div(year, 400);
    const auto year_in_cycle = static_cast<std::int32_t>(year - cycles * 400);
    return {(cycles * 146'097 + vexlor_core::ticks::days_from_civil(year_in_cycle, month, 1)) * 86'400, 1};
}

// Whole nanoseconds since 1970-01-01 UTC of `count` units (not-a-time
// excluded), rounded down to a nanosecond for the units finer than one,
// exactly as NumPy's cast to nanoseconds reads it; none where that count
// does not fit 64 bits (before late 1677 or after early 2262).
std::optional<std::int64_t> datetime64_ns(std::int64_t count, const TimeUnit& unit) {
    std::int64_t ns = 0;
    if (unit.ns_per_count != 0 && !__builtin_mul_overflow(count, unit.ns_per_count, &ns)) return ns;
    const ExactTime t = exact_time(count, unit);
    // |num| < 2^96 keeps num x 1e9 inside 128 bits; anything larger lies far
    // beyond the nanosecond range anyway.
    constexpr Wide NS_PER_S = 1'000'000'000;
    if (t.num >= (Wide{1} << 96) || t.num <= -(Wide{1} << 96)) return std::nullopt;
    const Wide wide_ns = floor_div(t.num * NS_PER_S, t.den);
    if (wide_ns <= std::numeric_limits<std::int64_t>::min() || wide_ns > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(wide_ns);
}

// Seconds since 1970-01-01 UTC of `count` units (not-a-time excluded): the
// exact time (in 128 bits, without NumPy's cast to nanoseconds, whose 64-bit
// count would wrap around) rounded to the nearest f64, so that every year
// keeps its date.
double datetime64_seconds(std::int64_t count, const TimeUnit& unit) {
    const ExactTime t = exact_time(count, unit);
    // Rounded once: above 2^53 doubles are integers at least 2 apart, so a
    // fraction only decides a tie between two of them and counts as one bit.
    const Wide whole = floor_div(t.num, t.den);
    const Wide rest = t.num - whole * t.den;  // [0, den)
    constexpr Wide EXACT = Wide{1} << 53;
    if (whole >= EXACT || whole < -EXACT) return static_cast<double>(2 * whole + (rest != 0 ? 1 : 0)) / 2;
    return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(t.den);
}

// The counts of a one-dimensional int64 buffer, each through `conv`.
template <class Conv>
auto read_counts(const BufferView& buffer, Conv conv) {
    const Py_buffer& v = buffer.view();
    const std::size_t n = buffer.size();
    const Py_ssize_t stride = v.strides != nullptr ? v.strides[0] : static_cast<Py_ssize_t>(sizeof(std::int64_t));
    const auto* base = static_cast<const char*>(v.buf);
    std::vector<decltype(conv(std::int64_t{}))> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t count;
        std::memcpy(&count, base + static_cast<Py_ssize_t>(i) * stride, sizeof count);
        out[i] = conv(count);
    }
    return out;
}

// datetime64 (any unit): the raw counts through NumPy's own cast to int64,
// then the instants from the counts and the unit. None when `o` does not
// become a datetime64 array; TypeError naming `what` when it becomes one of
// other than one dimension (a lone datetime64 is no sequence).
std::optional<Times> read_datetime64(PyObject* o, const char* what) {
    PyObject* numpy = loaded_numpy();
    if (numpy == nullptr) return std::nullopt;
    // What NumPy cannot make an array of is no datetime64 array; an
    // interrupt (or anything else not an Exception) raised meanwhile stands.
    const auto not_an_array = [] {
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw Raised{};
        PyErr_Clear();
        return std::nullopt;
    };
    Ref arr(PyObject_CallMethod(numpy, "asarray", "O", o));
    if (!arr) return not_an_array();
    Ref dtype(PyObject_GetAttrString(arr.get(), "dtype"));
    if (!dtype) return not_an_array();
    if (!attr_text_is(dtype.get(), "kind", "M")) return std::nullopt;
    const Ref ndim = owned(PyObject_GetAttrString(arr.get(), "ndim"));
    const long dims = PyLong_AsLong(ndim.get());
    if (dims == -1 && PyErr_Occurred()) throw Raised{};
    if (dims == 0) type_error(fmt::format("{} must be a sequence, not {}", what, type_name(o)));
    if (dims != 1) {
        type_error(
            fmt::format("{} must be a one-dimensional sequence, not a {}-dimensional datetime64 array", what, dims));
    }
    Ref data = owned(PyObject_CallMethod(numpy, "datetime_data", "O", dtype.get()));
    const auto unit_and_multiplier = tuple_items(data.get(), "datetime64 unit", 2);
    const std::string unit_code = to_string(unit_and_multiplier[0], "datetime64 unit");
    const auto unit =
        time_unit(unit_code, to_signed(unit_and_multiplier[1], "datetime64 unit multiplier", 1, INT32_MAX));
    if (!unit) type_error(fmt::format("{} holds datetime64 values of the unknown unit {}", what, unit_code));
    Ref ints = owned(PyObject_CallMethod(arr.get(), "astype", "s", "int64"));
    BufferView buffer(ints.get());
    const char element = buffer.native_code();
    if (!((element == 'q' || element == 'l') && buffer.view().itemsize == 8)) {
        type_error(fmt::format("{} must be a one-dimensional sequence of datetime64 values", what));
    }
    bool exact = true;
    auto ns = read_counts(buffer, [&](std::int64_t count) {
        if (count == Times::NOT_A_TIME) return Times::NOT_A_TIME;
        const auto v = datetime64_ns(count, *unit);
        exact = exact && v.has_value();
        return v.value_or(Times::NOT_A_TIME);
    });
    if (exact) return Times::of_ns(std::move(ns));
    return Times::of_seconds(read_counts(buffer, [&](std::int64_t count) {
        return count == Times::NOT_A_TIME ? std::nan("") : datetime64_seconds(count, *unit);
    }));
}

// A sequence of datetime.datetime (naive ones read as UTC). None when the
// sequence is empty or does not start with a datetime.
std::optional<Times> read_datetimes(PyObject* o, const char* what) {
    Ref module = owned(PyImport_ImportModule("datetime"));
    Ref datetime = owned(PyObject_GetAttrString(module.get(), "datetime"));
    const std::size_t n = sequence_length(o, what);
    if (n == 0) return std::nullopt;
    {
        Ref first = owned(PySequence_GetItem(o, 0));
        if (check(PyObject_IsInstance(first.get(), datetime.get())) != 1) return std::nullopt;
    }
    Ref timezone = owned(PyObject_GetAttrString(module.get(), "timezone"));
    Ref utc = owned(PyObject_GetAttrString(timezone.get(), "utc"));
    std::vector<double> out;
    reserve_items(out, n, what);
    for_each_item(o, what, [&](PyObject* item, std::size_t) {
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
    return Times::of_seconds(std::move(out));
}

}  // namespace

Times Times::of_ns(std::vector<std::int64_t> ns) {
    Times t;
    t.exact_ = true;
    t.ns_ = std::move(ns);
    return t;
}

Times Times::of_seconds(std::vector<double> seconds) {
    Times t;
    t.seconds_ = std::move(seconds);
    return t;
}

std::optional<double> Times::first_day() const {
    if (exact_) {
        for (const std::int64_t v : ns_)
            if (v != NOT_A_TIME) return static_cast<double>(floor_div(v, Wide{86'400'000'000'000}) * 86'400);
        return std::nullopt;
    }
    for (const double v : seconds_)
        if (std::isfinite(v)) return std::floor(v / 86400.0) * 86400.0;
    return std::nullopt;
}

std::vector<double> Times::seconds_since(double epoch) const {
    std::vector<double> out(size());
    const double whole = std::floor(epoch);
    // The epoch's whole seconds in nanoseconds, when that fits 64 bits.
    std::int64_t epoch_ns = 0;
    const bool exact = exact_ && std::abs(whole) < 9e9 &&
                       !__builtin_mul_overflow(static_cast<std::int64_t>(whole), 1'000'000'000, &epoch_ns);
    if (!exact) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s =
                exact_ ? (ns_[i] == NOT_A_TIME ? std::nan("") : static_cast<double>(ns_[i]) / 1e9) : seconds_[i];
            out[i] = s - epoch;
        }
        return out;
    }
    const double fraction = epoch - whole;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int64_t d = 0;
        if (ns_[i] == NOT_A_TIME) {
            out[i] = std::nan("");
        } else if (!__builtin_sub_overflow(ns_[i], epoch_ns, &d)) {
            out[i] = static_cast<double>(d) / 1e9 - fraction;
        } else {
            out[i] = static_cast<double>(Wide{ns_[i]} - epoch_ns) / 1e9 - fraction;
        }
    }
    return out;
}

void Times::set_missing(const std::vector<bool>& missing) {
    const std::size_t n = std::min(size(), missing.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!missing[i]) continue;
        if (exact_)
            ns_[i] = NOT_A_TIME;
        else
            seconds_[i] = std::nan("");
    }
}

XCoords XCoords::from(PyObject* o, const char* what) {
    ArrayArg array = check_array(o, what);
    if (array.data) {
        XCoords x = from(array.data.get(), what);
        if (x.is_time)
            x.times.set_missing(array.masked);
        else
            x.numeric.set_missing(array.masked);
        return x;
    }
    XCoords x;
    if (auto values = Numbers::from_array(o)) {
        x.numeric = std::move(*values);
        return x;
    }
    const auto times = [&](std::optional<Times> t) {
        x.is_time = true;
        x.times = std::move(*t);
        return std::move(x);
    };
    // A datetime64 array (even an empty one) holds times, never numbers.
    if (is_ndarray(o)) {
        if (auto t = read_datetime64(o, what)) return times(std::move(t));
    }
    const bool sequence = !PyUnicode_Check(o) && PySequence_Check(o);
    // Each element is converted once. Only an element refused for its type
    // (a datetime, say) lets the dates be tried; whatever an element's own
    // conversion raises (KeyboardInterrupt included) ends the call.
    Ref numeric_type, numeric_value, numeric_traceback;
    if (sequence) {
        try {
            x.numeric = Numbers::from(o, what);
            return x;
        } catch (const Refused&) {
            PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
            PyErr_Fetch(&type, &value, &traceback);
            numeric_type = Ref(type), numeric_value = Ref(value), numeric_traceback = Ref(traceback);
        }
    }
    if (auto t = read_datetime64(o, what)) return times(std::move(t));
    if (sequence) {
        if (auto t = read_datetimes(o, what)) return times(std::move(t));
    }
    // Neither numbers nor times: the numeric conversion's own error.
    if (numeric_type) {
        PyErr_Restore(numeric_type.release(), numeric_value.release(), numeric_traceback.release());
        throw Raised{};
    }
    x.numeric = Numbers::from(o, what);
    return x;
}

ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs, std::optional<vexlor_core::YAxis> on_y) {
    using vexlor_core::Plot;
    ResolvedX out;
    // Times count from the epoch of the axis they lie on: x, or the primary
    // y axis for the positions of horizontal bars.
    const bool primary_y = on_y == vexlor_core::YAxis::Y;
    out.epoch = primary_y ? &Plot::y_epoch : &Plot::x_epoch;
    const std::optional<double>& plot_epoch = plot.*(out.epoch);
    if (!xs.is_time) {
        if (plot_epoch) value_error(MIXED_X);
        out.values = std::move(xs.numeric);
        return out;
    }
    if (on_y && !primary_y) value_error("datetime positions of horizontal bars go on the primary y axis (axis=\"y\")");
    double epoch = 0.0;
    if (plot_epoch) {
        epoch = *plot_epoch;
    } else {
        for (const auto& trace : plot.traces) {
            if (!trace.is_3d()) value_error(MIXED_X);
        }
        // UTC midnight of the first valid sample's day (not-a-time is skipped).
        epoch = xs.times.first_day().value_or(0.0);
        out.new_epoch = epoch;
    }
    out.values = Numbers(xs.times.seconds_since(epoch));
    return out;
}

}  // namespace vexlor_py
