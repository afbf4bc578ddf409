// Argument binding and conversion: Python values in, checked C++ values out.
// Every converter either returns a value or sets the Python exception the
// module's conventions name and throws Raised:
//   - a value of the wrong Python type: TypeError;
//   - an integer outside its declared width (negative for an unsigned one
//     included): OverflowError;
//   - flags take only bool (or NumPy's bool scalar), never an int;
//   - pairs and triples must be tuples of exactly that length;
//   - a str is never taken as a sequence;
//   - None is taken only where the parameter's default is None.
// A refusal names the argument, and the item at fault where one item of a
// sequence is: "xs[3] must be a float, not str".
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py.hpp"

namespace vexlor_py {

// The name of an argument, or of an item of one, as refusals show it: "xs",
// "xs[3]", "zs[1][2]". An item refers to its parent, which must outlive it;
// the text is made only when a message needs it.
class ArgName {
public:
    // Implicit: every converter takes a plain argument name too.
    ArgName(const char* name) : name_(name) {}
    // Item `index` of this argument.
    ArgName item(std::size_t index) const { return ArgName(this, index); }
    std::string str() const;

private:
    ArgName(const ArgName* parent, std::size_t index) : parent_(parent), index_(index) {}
    const char* name_ = nullptr;
    const ArgName* parent_ = nullptr;
    std::size_t index_ = 0;
};

// One parameter of a text signature: its name and whether it may be left out.
struct Param {
    const char* name;
    bool optional = false;
};

// Binds positional and keyword arguments to `params` (by position or by
// name). `out[i]` is a borrowed reference, or null when left out. A missing
// required argument, one given twice, an unknown keyword or too many
// positional arguments raise TypeError naming the function.
void bind_args(const char* function, PyObject* args, PyObject* kwargs, std::span<const Param> params,
               std::span<PyObject*> out);

// Integers (anything with __index__, bool included as Python treats it; a
// NumPy array, whose __index__ refuses all but a single integer, is a value
// of the wrong type).
std::uint64_t to_unsigned(PyObject* o, const ArgName& what, std::uint64_t max);
inline std::uint32_t to_u32(PyObject* o, const ArgName& what) {
    return static_cast<std::uint32_t>(to_unsigned(o, what, UINT32_MAX));
}
inline std::uint16_t to_u16(PyObject* o, const ArgName& what) {
    return static_cast<std::uint16_t>(to_unsigned(o, what, UINT16_MAX));
}
inline std::size_t to_usize(PyObject* o, const ArgName& what) {
    return static_cast<std::size_t>(to_unsigned(o, what, SIZE_MAX));
}
std::int64_t to_signed(PyObject* o, const ArgName& what, std::int64_t min, std::int64_t max);

// A flag: Python bool or NumPy's bool scalar only.
bool to_flag(PyObject* o, const ArgName& what);

// Floats: a Python float, an int, or a number type with __float__ (NumPy's
// scalars); never a str. A value of another type is Refused (TypeError); an
// int beyond every float raises OverflowError; whatever the value's own
// __float__ raises passes unchanged. The 32-bit form rounds to nearest f32
// (a value too large for f32 becomes infinite).
double to_f64(PyObject* o, const ArgName& what);
inline float to_f32(PyObject* o, const ArgName& what) { return static_cast<float>(to_f64(o, what)); }

// A str as UTF-8 (a copy). TypeError for anything else.
std::string to_string(PyObject* o, const ArgName& what);

// Whether o's attribute `name` is a str equal to `text`; false, with no
// error set, when the attribute is missing, fails or is no str.
bool attr_text_is(PyObject* o, const char* name, std::string_view text);
// Whether o is a NumPy scalar whose type has one of these names, recognised
// by its type's module without importing NumPy. Never fails.
bool is_numpy_scalar(PyObject* o, std::initializer_list<std::string_view> names);

// True for None.
inline bool is_none(PyObject* o) { return o == Py_None; }
// Refuses an explicit None for a parameter whose default is not None.
void refuse_none(PyObject* o, const ArgName& what);

// The items of a sequence (a str is refused; bytes, bytearray and memoryview
// give their ints), each handed to `f` as a borrowed reference with its index.
void for_each_item(PyObject* seq, const ArgName& what, const std::function<void(PyObject*, std::size_t)>& f);
// Number of items of a sequence (same refusals as for_each_item; a
// zero-dimensional NumPy array, which has no length, is refused as such).
std::size_t sequence_length(PyObject* seq, const ArgName& what);
// Room for `n` items in `out`, the length of the sequence `what`: when that
// many cannot be held, MemoryError "{what} has {n} items, more than fit in
// memory" instead of a bare one.
template <class T>
void reserve_items(std::vector<T>& out, std::size_t n, const ArgName& what);

// A tuple of exactly `n` items (a list is refused); the items, borrowed.
std::vector<PyObject*> tuple_items(PyObject* o, const ArgName& what, std::size_t n);

// A sequence of (from, to) tuples of u32; refusals name the edge ("edges[2]").
std::vector<std::pair<std::uint32_t, std::uint32_t>> to_edges(PyObject* o, const ArgName& what);
// A sequence of u32.
std::vector<std::uint32_t> to_u32_list(PyObject* o, const ArgName& what);
// A sequence of str.
std::vector<std::string> to_string_list(PyObject* o, const ArgName& what);

// Raises MemoryError naming `what` and its `n` items (reserve_items).
[[noreturn]] void too_many_items(const ArgName& what, std::size_t n);
template <class T>
void reserve_items(std::vector<T>& out, std::size_t n, const ArgName& what) {
    if (n > out.max_size()) too_many_items(what, n);
    try {
        out.reserve(n);
    } catch (const std::bad_alloc&) {
        too_many_items(what, n);
    }
}

// Python values out (new references; Raised on failure).
Ref py_str(std::string_view s);
Ref py_float(double v);
Ref py_int(std::uint64_t v);
Ref py_bool(bool v);
// A tuple of the given owned items, which it takes over. Each item is made
// (and owned) before the tuple is, so when making one fails, or the tuple
// itself, the items made so far are released and nothing leaks.
template <class... Items>
requires(std::same_as<Items, Ref>&&...) Ref py_tuple(Items... items) {
    Ref tuple = owned(PyTuple_New(static_cast<Py_ssize_t>(sizeof...(Items))));
    Py_ssize_t i = 0;
    // PyTuple_SetItem takes the item over even when it fails.
    (check(PyTuple_SetItem(tuple.get(), i++, items.release())), ...);
    return tuple;
}
// A list of floats from f32 values.
Ref py_float_list(std::span<const float> values);

}  // namespace vexlor_py

template <>
struct fmt::formatter<vexlor_py::ArgName> : fmt::formatter<std::string_view> {
    auto format(const vexlor_py::ArgName& name, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(name.str(), ctx);
    }
};
