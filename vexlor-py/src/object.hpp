// The module's classes: heap types that own one C++ value each, cannot be
// subclassed, and carry a borrow flag.
#pragma once

#include <memory>
#include <span>

#include "borrow.hpp"
#include "py.hpp"

namespace vexlor_py {

// The Python object behind every class of the module: the header, the owned
// value (null only while the object is being built or torn down) and its
// borrow flag.
template <class T>
struct Boxed {
    PyObject_HEAD T* value;
    BorrowFlag borrow;
};

// The boxed value of `self`, which must be an instance of the class of T.
template <class T>
Boxed<T>& boxed(PyObject* self) {
    return *reinterpret_cast<Boxed<T>*>(self);
}

// A new instance of `type` owning `value`.
template <class T>
Ref wrap(PyTypeObject* type, std::unique_ptr<T> value) {
    Ref obj = owned(PyType_GenericAlloc(type, 0));
    auto& b = boxed<T>(obj.get());
    new (&b.borrow) BorrowFlag();
    b.value = value.release();
    return obj;
}

template <class T>
void dealloc_boxed(PyObject* self) {
    auto& b = boxed<T>(self);
    delete b.value;
    b.value = nullptr;
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);  // instances of heap types hold a reference to their type
}

// Creates a final heap type (no subclassing) with `slots`; `name` is the
// dotted path "vexlor._vexlor.Plot", which gives __name__ "Plot" and
// __module__ "vexlor._vexlor".
// `slots` must end with {0, nullptr} and hold the dealloc slot.
template <class T>
PyTypeObject* make_type(const char* name, std::span<PyType_Slot> slots) {
    PyType_Spec type_spec{};
    type_spec.name = name;
    type_spec.basicsize = static_cast<int>(sizeof(Boxed<T>));
    type_spec.flags = Py_TPFLAGS_DEFAULT;
    type_spec.slots = slots.data();
    return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

}  // namespace vexlor_py
