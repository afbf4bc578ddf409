/*
 * Converts Python arguments to C++ values, raising Python exceptions whose messages name the
 * argument, including item paths such as points[3][1] built by ArgName. bind_args first maps
 * positional and keyword arguments onto the parameter list. The to_* converters and sequence
 * helpers then turn each object into integers, floats, flags, strings or lists, and the py_*
 * helpers build Python values back. Errors either raise a new exception through the error helpers
 * or throw Raised to pass on one Python has already set.
 */
#include "convert.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "errors.hpp"
#include "numpy.hpp"

namespace vexlor_py {

namespace {

// The view points into the str's own UTF-8 buffer and is valid only while s lives. A str that
// cannot be encoded throws Raised with Python's error set.
std::string_view utf8_view(PyObject* s) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(s, &n);
    if (p == nullptr) throw Raised{};
    return {p, static_cast<std::size_t>(n)};
}

bool is_text_like(PyObject* o) { return PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o); }

// Looks up __float__ on the type without calling it.
bool has_float_slot(PyObject* o) { return PyType_GetSlot(Py_TYPE(o), Py_nb_float) != nullptr; }

}  // namespace

// Recurses through the parents: name edges, then item 3, then item 1 reads edges[3][1]. A null
// name gives an empty string.
std::string ArgName::str() const {
    if (parent_ == nullptr) return name_ != nullptr ? name_ : "";
    return fmt::format("{}[{}]", parent_->str(), index_);
}

// out receives borrowed pointers from args and kwargs, with null for each absent optional
// parameter, so they stay valid only while the call's arguments do.
void bind_args(const char* function, PyObject* args, PyObject* kwargs, std::span<const Param> params,
               std::span<PyObject*> out) {
    const std::size_t n = params.size();
    for (std::size_t i = 0; i < n; ++i) out[i] = nullptr;
    const Py_ssize_t given = args != nullptr ? PyTuple_Size(args) : 0;
    // A negative size means args is not a tuple, and Python's error is already set.
    if (given < 0) throw Raised{};
    if (static_cast<std::size_t>(given) > n) {
        type_error(fmt::format("{}() takes at most {} positional argument{} ({} given)", function, n, n == 1 ? "" : "s",
                               given));
    }
    for (Py_ssize_t i = 0; i < given; ++i) out[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);
    if (kwargs != nullptr) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            if (!PyUnicode_Check(key)) type_error(fmt::format("{}() keywords must be strings", function));
            const std::string_view name = utf8_view(key);
            // Keywords are matched by a linear search over the parameter names.
            std::size_t k = 0;
            while (k < n && name != params[k].name) ++k;
            if (k == n) type_error(fmt::format("{}() got an unexpected keyword argument '{}'", function, name));
            // A slot that is already filled, by a position or an earlier keyword, is a duplicate:
            // with params x and y, f(1, x=2) reports multiple values for x.
            if (out[k] != nullptr) {
                type_error(fmt::format("{}() got multiple values for argument '{}'", function, name));
            }
            out[k] = value;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (out[i] == nullptr && !params[i].optional) {
            type_error(fmt::format("{}() missing required argument '{}' (pos {})", function, params[i].name, i + 1));
        }
    }
}

namespace {

// o as a Python int. A NumPy array has __index__ but refuses it unless it
// holds a single integer: that is a value of the wrong type, said as such.
Ref index_of(PyObject* o, const ArgName& what) {
    if (!PyIndex_Check(o)) type_error(fmt::format("{} must be an int, not {}", what, type_name(o)));
    Ref index(PyNumber_Index(o));
    if (index) return index;
    // Only a TypeError from __index__ is reworded; any other error stands.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw Raised{};
    PyErr_Clear();
    type_error(fmt::format("{} must be an int, not {}", what, type_name(o)));
}

}  // namespace

std::uint64_t to_unsigned(PyObject* o, const ArgName& what, std::uint64_t max) {
    Ref index = index_of(o, what);
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    // The C API returns (unsigned long long)-1 with an error set for negative values and for
    // values past 64 bits. So -5 and 2**64 get the same range message as a value above max.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        overflow_error(fmt::format("{} out of range: must be a non-negative integer of at most {}", what, max));
    }
    if (v > max)
        overflow_error(fmt::format("{} out of range: must be a non-negative integer of at most {}", what, max));
    return v;
}

std::int64_t to_signed(PyObject* o, const ArgName& what, std::int64_t min, std::int64_t max) {
    Ref index = index_of(o, what);
    const long long v = PyLong_AsLongLong(index.get());
    // -1 is a real value, so only a set error marks an overflow.
    if (v == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        overflow_error(fmt::format("{} out of range: must be an integer from {} to {}", what, min, max));
    }
    if (v < min || v > max)
        overflow_error(fmt::format("{} out of range: must be an integer from {} to {}", what, min, max));
    return v;
}

// Any failure to read the attribute or its text is cleared and counts as a mismatch.
bool attr_text_is(PyObject* o, const char* name, std::string_view text) {
    Ref attr(PyObject_GetAttrString(o, name));
    if (!attr || !PyUnicode_Check(attr.get())) {
        PyErr_Clear();
        return false;
    }
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(attr.get(), &n);
    if (p == nullptr) {
        PyErr_Clear();
        return false;
    }
    return std::string_view(p, static_cast<std::size_t>(n)) == text;
}

// Matches by the type's __module__ and its name, so NumPy never has to be imported.
bool is_numpy_scalar(PyObject* o, std::initializer_list<std::string_view> names) {
    if (!attr_text_is(reinterpret_cast<PyObject*>(Py_TYPE(o)), "__module__", "numpy")) return false;
    const std::string name = type_name(o);
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool to_flag(PyObject* o, const ArgName& what) {
    if (PyBool_Check(o)) return o == Py_True;
    // Ints such as 0 and 1 are refused; only True, False and NumPy bool scalars are flags, the
    // latter named bool_ or bool.
    if (is_numpy_scalar(o, {"bool_", "bool"})) return check(PyObject_IsTrue(o)) == 1;
    type_error(fmt::format("{} must be a bool, not {}", what, type_name(o)));
}

double to_f64(PyObject* o, const ArgName& what) {
    if (PyFloat_Check(o)) return PyFloat_AsDouble(o);
    if (PyLong_Check(o)) {
        const double v = PyLong_AsDouble(o);
        // PyLong_AsDouble fails with OverflowError for an int beyond the double range; that error
        // is reworded, and any other is passed on.
        if (v == -1.0 && PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw Raised{};
            PyErr_Clear();
            overflow_error(fmt::format("{} out of range: the int is too large to convert to float", what));
        }
        return v;
    }
    // Any other object with __float__ is converted, except str, bytes and bytearray, which are
    // refused even when a subclass defines it.
    if (!is_text_like(o) && has_float_slot(o)) {
        Ref f = owned(PyNumber_Float(o));
        return PyFloat_AsDouble(f.get());
    }
    refuse_type(fmt::format("{} must be a float, not {}", what, type_name(o)));
}

std::string to_string(PyObject* o, const ArgName& what) {
    if (!PyUnicode_Check(o)) type_error(fmt::format("{} must be a str, not {}", what, type_name(o)));
    return std::string(utf8_view(o));
}

void refuse_none(PyObject* o, const ArgName& what) {
    if (o == Py_None) type_error(fmt::format("{} must not be None", what));
}

namespace {

// A memoryview whose items Python cannot hand out one by one (several
// dimensions, or a structured format such as NumPy's records) raises
// NotImplementedError on item access: a value of the wrong type, so a
// TypeError that says which.
void refuse_unreadable_memoryview(PyObject* view, Py_ssize_t n, const ArgName& what) {
    const Ref ndim = owned(PyObject_GetAttrString(view, "ndim"));
    const long dims = PyLong_AsLong(ndim.get());
    if (dims == -1 && PyErr_Occurred()) throw Raised{};
    if (dims != 1) {
        type_error(fmt::format("{} must be a one-dimensional sequence, not a {}-dimensional memoryview", what, dims));
    }
    // An empty view has no item to probe.
    if (n == 0) return;
    // Reading item 0 decides whether items can be read at all.
    if (Ref(PySequence_GetItem(view, 0))) return;
    if (!PyErr_ExceptionMatches(PyExc_NotImplementedError)) throw Raised{};
    PyErr_Clear();
    const Ref format = owned(PyObject_GetAttrString(view, "format"));
    type_error(fmt::format("{} must be a sequence of numbers, not a memoryview of format {}", what,
                           vexlor_bind::quote(PyUnicode_Check(format.get()) ? utf8_view(format.get()) : "?")));
}

// A sequence whose length failed (the error is set): a zero-dimensional
// NumPy array has none (NumPy's "len() of unsized object" names no
// argument), and a length too large to count is one that no list could
// hold. Anything else, such as an error of a sequence's own __len__, stands.
[[noreturn]] void refuse_unsized(PyObject* seq, const ArgName& what) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
        memory_error(fmt::format("{} has more items than fit in memory", what));
    }
    if (!PyErr_ExceptionMatches(PyExc_TypeError) || !is_ndarray(seq)) throw Raised{};
    PyErr_Clear();
    const Ref ndim = owned(PyObject_GetAttrString(seq, "ndim"));
    const long dims = PyLong_AsLong(ndim.get());
    if (dims == -1 && PyErr_Occurred()) throw Raised{};
    type_error(fmt::format("{} must be a sequence, not a {}-dimensional array", what, dims));
}

}  // namespace

std::size_t sequence_length(PyObject* seq, const ArgName& what) {
    // bytes, bytearray and memoryview are sequences of their ints like any
    // other; only a str is refused, never split into characters.
    if (PyUnicode_Check(seq) || !PySequence_Check(seq)) {
        type_error(fmt::format("{} must be a sequence, not {}", what, type_name(seq)));
    }
    const Py_ssize_t n = PySequence_Size(seq);
    if (n < 0) refuse_unsized(seq, what);
    // The memoryview check runs after the length is known, because it needs the length to skip the
    // probe on an empty view.
    if (PyMemoryView_Check(seq)) refuse_unreadable_memoryview(seq, n, what);
    return static_cast<std::size_t>(n);
}

void too_many_items(const ArgName& what, std::size_t n) {
    memory_error(fmt::format("{} has {} items, more than fit in memory", what, n));
}

void for_each_item(PyObject* seq, const ArgName& what, const std::function<void(PyObject*, std::size_t)>& f) {
    // n is read once, so items appended during a callback are never visited.
    const std::size_t n = sequence_length(seq, what);
    if (PyList_Check(seq)) {
        // Items are read one at a time: the list may change under a callback,
        // so its current size bounds every read.
        for (std::size_t i = 0; i < n && static_cast<Py_ssize_t>(i) < PyList_Size(seq); ++i) {
            // The new reference keeps the item alive even if the callback removes it from the
            // list.
            Ref item(Py_NewRef(PyList_GetItem(seq, static_cast<Py_ssize_t>(i))));
            f(item.get(), i);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Ref item = owned(PySequence_GetItem(seq, static_cast<Py_ssize_t>(i)));
        f(item.get(), i);
    }
}

std::vector<PyObject*> tuple_items(PyObject* o, const ArgName& what, std::size_t n) {
    // Subclasses of tuple pass, but a list of two items does not. The returned pointers are
    // borrowed from o.
    if (!PyTuple_Check(o) || PyTuple_Size(o) != static_cast<Py_ssize_t>(n)) {
        type_error(fmt::format("{} must be a tuple of {} items, not {}", what, n, type_name(o)));
    }
    std::vector<PyObject*> items(n);
    for (std::size_t i = 0; i < n; ++i) items[i] = PyTuple_GetItem(o, static_cast<Py_ssize_t>(i));
    return items;
}

// [(0, 1), (1, 2)] gives the pairs (0, 1) and (1, 2); a bad end in the second edge is named
// edges[1][0] when the argument is edges.
std::vector<std::pair<std::uint32_t, std::uint32_t>> to_edges(PyObject* o, const ArgName& what) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    reserve_items(edges, sequence_length(o, what), what);
    for_each_item(o, what, [&](PyObject* item, std::size_t i) {
        const ArgName edge = what.item(i);
        const auto ends = tuple_items(item, edge, 2);
        const std::uint32_t from = to_u32(ends[0], edge.item(0));
        const std::uint32_t to = to_u32(ends[1], edge.item(1));
        edges.emplace_back(from, to);
    });
    return edges;
}

std::vector<std::uint32_t> to_u32_list(PyObject* o, const ArgName& what) {
    std::vector<std::uint32_t> values;
    reserve_items(values, sequence_length(o, what), what);
    for_each_item(o, what, [&](PyObject* item, std::size_t i) { values.push_back(to_u32(item, what.item(i))); });
    return values;
}

std::vector<std::string> to_string_list(PyObject* o, const ArgName& what) {
    std::vector<std::string> values;
    reserve_items(values, sequence_length(o, what), what);
    for_each_item(o, what, [&](PyObject* item, std::size_t i) { values.push_back(to_string(item, what.item(i))); });
    return values;
}

Ref py_str(std::string_view s) {
    return owned(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}
Ref py_float(double v) { return owned(PyFloat_FromDouble(v)); }
// Values are unsigned, so py_int covers 0 to 2**64 - 1.
Ref py_int(std::uint64_t v) { return owned(PyLong_FromUnsignedLongLong(v)); }
Ref py_bool(bool v) { return Ref(Py_NewRef(v ? Py_True : Py_False)); }

Ref py_float_list(std::span<const float> values) {
    Ref list = owned(PyList_New(static_cast<Py_ssize_t>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // PyList_SetItem steals the reference, so release() hands the float over to the list.
        check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), py_float(values[i]).release()));
    }
    return list;
}

}  // namespace vexlor_py
