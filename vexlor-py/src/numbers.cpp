#include "numbers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "convert.hpp"
#include "errors.hpp"
#include "numpy.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_py {

namespace {

// Values handled at a time where they pass through a buffer on the stack:
// small enough to stay in the first-level cache.
constexpr std::size_t PIECE = 2048;
// Values converted per piece of work on the worker pool: big enough that
// handing out a piece costs nothing next to it.
constexpr std::size_t POOL_PIECE = std::size_t{1} << 16;

// Runs fn(from, count) over [0, n) in pieces of POOL_PIECE on the worker
// pool (on the calling thread when there is one piece). The pieces read the
// held buffers and write disjoint ranges; none calls into Python.
template <class Fn>
void over_pieces(std::size_t n, const Fn& fn) {
    vexlor_core::parallel_ranges(n, POOL_PIECE, [&](std::size_t from, std::size_t to) { fn(from, to - from); });
}

// The numeric sequence path: each element converted to f64 once, in order;
// a refusal names the element. NumPy time, record and complex scalars are
// refused (float() would read a raw count, fail on a tuple, or drop the
// imaginary part with a warning).
std::vector<double> sequence_to_f64(PyObject* o, const char* what) {
    if (PyUnicode_Check(o)) type_error(fmt::format("{} must be a sequence of numbers, not str", what));
    const ArgName name(what);
    std::vector<double> out;
    reserve_items(out, sequence_length(o, name), name);
    for_each_item(o, name, [&](PyObject* item, std::size_t i) {
        if (PyFloat_Check(item)) {
            out.push_back(PyFloat_AsDouble(item));
            return;
        }
        // A Python int is no NumPy scalar: no need to look at its type's module.
        if (!PyLong_Check(item) && is_numpy_scalar(item, {"datetime64", "timedelta64", "void", "complex64",
                                                          "complex128", "clongdouble", "complex256"})) {
            const std::string type = type_name(item);
            if (type == "void") refuse_type(fmt::format("{}[{}] is a NumPy record, not a number", what, i));
            if (type.starts_with("datetime") || type.starts_with("timedelta"))
                refuse_type(fmt::format("{}[{}] is a NumPy {}, not a number", what, i, type));
            refuse_type(fmt::format("{}[{}] is a NumPy {}, not a real number", what, i, type));
        }
        out.push_back(to_f64(item, name.item(i)));
    });
    return out;
}

}  // namespace

Numbers::Numbers() = default;
Numbers::Numbers(std::vector<double> values) : size_(values.size()), owned_(std::move(values)) {}
Numbers::Numbers(Numbers&&) noexcept = default;
Numbers& Numbers::operator=(Numbers&&) noexcept = default;
Numbers::~Numbers() = default;

std::optional<Numbers> Numbers::from_array(PyObject* o) {
    if (!is_ndarray(o)) return std::nullopt;
    auto buffer = std::make_unique<BufferView>(o);
    const char code = buffer->native_code();
    const Py_buffer& v = buffer->view();
    if (!((code == 'f' && v.itemsize == 4) || (code == 'd' && v.itemsize == 8))) return std::nullopt;
    Numbers out;
    out.code_ = code;
    out.base_ = static_cast<const char*>(v.buf);
    out.size_ = buffer->size();
    out.stride_ = v.strides != nullptr ? v.strides[0] : v.itemsize;
    out.buffer_ = std::move(buffer);
    return out;
}

Numbers Numbers::from(PyObject* o, const char* what) {
    ArrayArg array = check_array(o, what);
    if (array.data) {
        Numbers values = from(array.data.get(), what);
        values.set_missing(array.masked);
        return values;
    }
    if (auto values = from_array(o)) return std::move(*values);
    return Numbers(sequence_to_f64(o, what));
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

std::span<const double> Numbers::f64(vexlor_core::BigBuffer<double>& scratch) const {
    if (const auto all = f64_span(); all.size() == size_) return all;
    scratch = vexlor_core::BigBuffer<double>(size_);
    double* const out = scratch.data();
    const auto f32 = f32_span();
    over_pieces(size_, [&](std::size_t from, std::size_t k) {
        if (f32.size() == size_) {
            for (std::size_t i = from; i < from + k; ++i) out[i] = f32[i];
        } else {
            for (std::size_t i = from; i < from + k; ++i) out[i] = (*this)[i];
        }
    });
    return scratch.span();
}

void Numbers::offsets_into(std::size_t i, double origin, std::span<float> out) const {
    const auto f64 = f64_span();
    const auto f32 = f32_span();
    over_pieces(out.size(), [&](std::size_t from, std::size_t k) {
        const std::span<float> to = out.subspan(from, k);
        const std::size_t at = i + from;
        if (f64.size() == size_) {
            vexlor_core::offsets_f32(f64.subspan(at, k), origin, to);
        } else if (f32.size() == size_ && origin == 0.0) {
            // A float32 value is its own offset from 0.
            std::memcpy(to.data(), f32.data() + at, k * sizeof(float));
        } else {
            double values[PIECE];
            for (std::size_t done = 0; done < k; done += PIECE) {
                const std::size_t m = std::min(PIECE, k - done);
                for (std::size_t j = 0; j < m; ++j) values[j] = (*this)[at + done + j];
                vexlor_core::offsets_f32({values, m}, origin, to.subspan(done, m));
            }
        }
    });
}

std::vector<float> Numbers::offsets(double origin) const {
    // The pool faults the pages in as it writes them.
    std::vector<float> out;
    vexlor_core::resize_big(out, size_);
    offsets_into(0, origin, out);
    return out;
}

void Numbers::sample_bulk(std::vector<double>& out) const {
    const std::size_t n = vexlor_core::bulk_reads(size_);
    for (std::size_t j = 0; j < n; ++j) out.push_back((*this)[vexlor_core::bulk_index(j, size_)]);
}

void Numbers::set_missing(const std::vector<bool>& missing) {
    if (missing.empty()) return;
    if (buffer_) {
        std::vector<double> values(size_);
        for (std::size_t i = 0; i < size_; ++i) values[i] = (*this)[i];
        *this = Numbers(std::move(values));
    }
    const std::size_t n = std::min(size_, missing.size());
    for (std::size_t i = 0; i < n; ++i)
        if (missing[i]) owned_[i] = std::numeric_limits<double>::quiet_NaN();
}

double origin_of(std::initializer_list<const Numbers*> lists) {
    std::vector<double> sample;
    for (const Numbers* list : lists) list->sample_bulk(sample);
    return vexlor_core::origin_of_bulk(vexlor_core::bulk_of_sample(sample));
}

double origin_of(std::span<const Numbers> lists) {
    std::vector<double> sample;
    for (const Numbers& list : lists) list.sample_bulk(sample);
    return vexlor_core::origin_of_bulk(vexlor_core::bulk_of_sample(sample));
}

std::vector<vexlor_core::P3> zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs,
                                  const vexlor_core::Origin3& origin) {
    const std::size_t n = std::min({xs.size(), ys.size(), zs.size()});
    std::vector<vexlor_core::P3> points;
    vexlor_core::resize_big(points, n);
    vexlor_core::P3* const out = points.data();
    over_pieces(n, [&](std::size_t start, std::size_t count) {
        float x[PIECE], y[PIECE], z[PIECE];
        for (std::size_t from = start; from < start + count; from += PIECE) {
            const std::size_t k = std::min(PIECE, start + count - from);
            xs.offsets_into(from, origin[0], {x, k});
            ys.offsets_into(from, origin[1], {y, k});
            zs.offsets_into(from, origin[2], {z, k});
            for (std::size_t i = 0; i < k; ++i) out[from + i] = vexlor_core::P3{x[i], y[i], z[i]};
        }
    });
    return points;
}

std::vector<float> to_coords(PyObject* o, const char* what) { return Numbers::from(o, what).offsets(0.0); }

}  // namespace vexlor_py
