#include "numpy.hpp"

#include <fmt/format.h>

#include <bit>
#include <string>

#include "convert.hpp"
#include "errors.hpp"

namespace vexlor_py {

namespace {

// The module `name` when the host has imported it (borrowed), else null.
PyObject* loaded_module(const char* name) {
    PyObject* modules = PySys_GetObject("modules");  // borrowed; never sets an error
    if (modules == nullptr || !PyDict_Check(modules)) return nullptr;
    return PyDict_GetItemString(modules, name);  // borrowed; never sets an error
}

// Whether `o` is an instance of the class `name` of `module`; false, with no
// error set, when the module lacks it.
bool is_instance_of(PyObject* module, const char* name, PyObject* o) {
    Ref cls(PyObject_GetAttrString(module, name));
    if (!cls) {
        PyErr_Clear();
        return false;
    }
    const int r = PyObject_IsInstance(o, cls.get());
    if (r < 0) PyErr_Clear();
    return r == 1;
}

// The samples a masked array masks (1-D, as check_array has made sure), or
// an empty list when it masks none.
std::vector<bool> mask_of(PyObject* ma, PyObject* o) {
    Ref mask = owned(PyObject_CallMethod(ma, "getmaskarray", "O", o));
    BufferView buffer(mask.get());
    if (buffer.native_code() != '?') type_error("a masked array's mask must be an array of bools");
    const Py_buffer& v = buffer.view();
    const std::size_t n = buffer.size();
    const Py_ssize_t stride = v.strides != nullptr ? v.strides[0] : 1;
    std::vector<bool> out(n);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool m = static_cast<const char*>(v.buf)[static_cast<Py_ssize_t>(i) * stride] != 0;
        out[i] = m;
        any = any || m;
    }
    if (!any) out.clear();
    return out;
}

}  // namespace

PyObject* loaded_numpy() { return loaded_module("numpy"); }

bool is_ndarray(PyObject* o) {
    PyObject* numpy = loaded_numpy();
    return numpy != nullptr && is_instance_of(numpy, "ndarray", o);
}

BufferView::BufferView(PyObject* o) {
    ok_ = PyObject_GetBuffer(o, &view_, PyBUF_RECORDS_RO) == 0;
    if (!ok_) PyErr_Clear();
}
BufferView::~BufferView() {
    if (ok_) PyBuffer_Release(&view_);
}

std::size_t BufferView::size() const {
    if (!ok_ || view_.itemsize == 0) return 0;
    return static_cast<std::size_t>(view_.shape != nullptr ? view_.shape[0] : view_.len / view_.itemsize);
}

char BufferView::native_code() const {
    if (!ok_ || view_.ndim != 1 || view_.format == nullptr) return 0;
    const char* f = view_.format;
    if (*f == '@' || *f == '=' || (*f == '<' && std::endian::native == std::endian::little) ||
        (*f == '>' && std::endian::native == std::endian::big)) {
        ++f;
    }
    if (f[0] == 0 || f[1] != 0) return 0;
    return f[0];
}

ArrayArg check_array(PyObject* o, const char* what) {
    if (!is_ndarray(o)) return {};
    Ref ndim = owned(PyObject_GetAttrString(o, "ndim"));
    const long dims = PyLong_AsLong(ndim.get());
    if (dims == -1 && PyErr_Occurred()) throw Raised{};
    if (dims != 1)
        type_error(fmt::format("{} must be a one-dimensional sequence, not a {}-dimensional array", what, dims));
    Ref dtype = owned(PyObject_GetAttrString(o, "dtype"));
    if (attr_text_is(dtype.get(), "kind", "c")) {
        Ref name = owned(PyObject_GetAttrString(dtype.get(), "name"));
        type_error(fmt::format("{} must be a sequence of real numbers, not an array of {}", what,
                               to_string(name.get(), "dtype name")));
    }
    // A masked array's class lives in numpy.ma, loaded with it.
    PyObject* ma = loaded_module("numpy.ma");
    if (ma == nullptr || !is_instance_of(ma, "MaskedArray", o)) return {};
    ArrayArg out;
    out.data = owned(PyObject_GetAttrString(o, "data"));
    out.masked = mask_of(ma, o);
    return out;
}

}  // namespace vexlor_py
