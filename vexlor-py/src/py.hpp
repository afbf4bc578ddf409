// The Python C API as this module uses it: the stable ABI of CPython 3.11,
// plus the few owning and error-state helpers every other file of the
// binding shares.
#pragma once

#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030B0000
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <utility>

namespace vexlor_py {

// Thrown after a Python exception has been set; the call boundary
// (`guarded`) turns it into a null return so the interpreter raises it.
struct Raised {};
// Raised for a value refused for its type before any code of its own ran
// (the TypeError is set): a caller that can read the argument another way
// (x values that may be dates) may clear the error and try that. Anything
// else raised while converting a value stands.
struct Refused : Raised {};

// An owned reference: released when the Ref goes. Null means "none".
class Ref {
public:
    Ref() = default;
    // Takes ownership of a new reference (may be null).
    explicit Ref(PyObject* owned) : p_(owned) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const { return p_; }
    // Gives up ownership to the caller.
    PyObject* release() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    PyObject* p_ = nullptr;
};

// Raises when a C API call reported failure (null or -1); passes the value on.
inline PyObject* check(PyObject* result) {
    if (result == nullptr) throw Raised{};
    return result;
}
inline int check(int result) {
    if (result == -1) throw Raised{};
    return result;
}
// A new reference checked for failure, owned.
inline Ref owned(PyObject* result) { return Ref(check(result)); }

}  // namespace vexlor_py
