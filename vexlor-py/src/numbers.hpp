// Coordinate lists: numbers read where they lie, the origin each list's
// values count from once stored, and the conversion of the values to the
// f32 offsets a series stores (vexlor_core/origin.hpp).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "py.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

class BufferView;

// The numbers of one coordinate list, read where they lie: a one-dimensional
// float32 or float64 NumPy array is read in place from its buffer, which is
// held for the object's lifetime (the array can neither go away nor change
// size meanwhile; a NumPy array is read during the call only); any other
// sequence is read once, element by element, to f64. Missing samples
// (masked ones of a NumPy masked array) are NaN.
class Numbers {
public:
    Numbers();
    explicit Numbers(std::vector<double> values);
    Numbers(Numbers&&) noexcept;
    Numbers& operator=(Numbers&&) noexcept;
    ~Numbers();

    // A 1-D NumPy array or any sequence of numbers. A str, a non-sequence, an
    // element that is no number, a NumPy array of other than one dimension or
    // of complex values, and NumPy datetime values (which would read as huge
    // counts) raise TypeError.
    static Numbers from(PyObject* o, const char* what);
    // The array form alone: none (and no error set) when `o` is not a 1-D
    // float32 or float64 NumPy array, or NumPy is not loaded.
    static std::optional<Numbers> from_array(PyObject* o);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The value at i as f64 (i < size()).
    double operator[](std::size_t i) const;

    // The values as one f64 span: in place for a contiguous float64 array or
    // a sequence read to f64; otherwise converted into `scratch`, written
    // once in pieces on the worker pool.
    std::span<const double> f64(vexlor_core::BigBuffer<double>& scratch) const;
    // The values at i, i + 1, ... as their f32 offsets from `origin`
    // (offset_f32) into `out` (i + out.size() <= size()), in pieces on the
    // worker pool when there are many.
    void offsets_into(std::size_t i, double origin, std::span<float> out) const;
    // Every value as its offset from `origin`: a new list, written once, in
    // pieces on the worker pool, into storage on huge pages.
    std::vector<float> offsets(double origin) const;

    // Keeps the values where `missing` is true as NaN (a copy when the values
    // lie in a buffer). `missing` is empty or one flag per value.
    void set_missing(const std::vector<bool>& missing);

private:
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

// The origin that the values of all the lists count from once stored
// together (one coordinate of one series: a band's two edges, the groups of
// a box, the rows of a surface): vexlor_core::origin_of_bulk of their bulk
// taken as one list (vexlor_core::bulk_of_lists), read at a bounded number
// of values however many lists there are.
double origin_of(std::span<const Numbers> lists);
double origin_of(std::initializer_list<const Numbers*> lists);
inline double origin_of(const Numbers& list) { return origin_of({&list}); }

// The points (xs[i], ys[i], zs[i]) up to the shortest of the three, each
// coordinate as its offset from its origin, written once into storage on
// huge pages.
std::vector<vexlor_core::P3> zip3(const Numbers& xs, const Numbers& ys, const Numbers& zs,
                                  const vexlor_core::Origin3& origin);

// A list of f32 (offsets from 0) from the forms and with the refusals of Numbers::from.
std::vector<float> to_coords(PyObject* o, const char* what);

}  // namespace vexlor_py
