// How every failure leaves the binding: one place maps C++ errors to Python
// exceptions.
//   - argument and validation errors raise ValueError / TypeError /
//     OverflowError with a message built by the caller;
//   - running out of memory (std::bad_alloc, or a container asked for more
//     than it can hold) raises MemoryError;
//   - a broken internal invariant raises the module's fatal exception, which
//     derives from BaseException so that ordinary `except Exception` blocks do
//     not swallow it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gil.hpp"
#include "py.hpp"
#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_py {

// Sets `type` with `message` and throws Raised.
[[noreturn]] void raise(PyObject* type, std::string_view message);
[[noreturn]] inline void value_error(std::string_view message) { raise(PyExc_ValueError, message); }
[[noreturn]] inline void type_error(std::string_view message) { raise(PyExc_TypeError, message); }
// TypeError for a value refused for its type, thrown as Refused.
[[noreturn]] void refuse_type(std::string_view message);
[[noreturn]] inline void overflow_error(std::string_view message) { raise(PyExc_OverflowError, message); }
[[noreturn]] inline void runtime_error(std::string_view message) { raise(PyExc_RuntimeError, message); }
// MemoryError with a text: a size refused before allocation, named with its limit.
[[noreturn]] inline void memory_error(std::string_view message) { raise(PyExc_MemoryError, message); }
// The refusal of a node count past what a layout or walk takes:
// "the graph has {n} nodes; {taker} takes at most {limit}", the form of the
// layered layout's own limit message.
[[noreturn]] void too_many_nodes(std::uint64_t n, std::string_view taker, std::uint64_t limit);

// A binding helper's error: ValueError with its message unchanged.
[[noreturn]] void bind_to_py(const vexlor_bind::BindError& error);
// A trace error: ValueError with its display text.
[[noreturn]] void trace_to_py(vexlor_core::TraceError error);

// The fatal exception type (created once by the module's initialisation).
PyObject* fatal_error_type();
// Creates the fatal exception type; null with the Python error set on failure.
PyObject* create_fatal_error_type();
// Text used when a fatal error carries no message of its own.
inline constexpr std::string_view FATAL_FALLBACK = "internal error in the vexlor native module";
// Sets the fatal exception with `message` (the fallback when empty).
void set_fatal(std::string_view message);

// Sets the Python error for the exception in flight (called from a catch
// block). Raised means the error is set already.
void set_python_error_from_current_exception() noexcept;

// Runs `f` (which returns a new reference or null) and converts every C++
// exception into the Python error it stands for; returns null then. The one
// unwind that passes is the interpreter ending this thread (pthread_exit
// while a Python call inside `f` waited for the lock): it must reach the
// thread's start, and stopping it, or a `noexcept` here, aborts the process.
template <class F>
PyObject* guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        if (caught_forced_unwind()) throw;
        set_python_error_from_current_exception();
        return nullptr;
    }
}

// The same for slots that report failure as -1 (setters, __init__).
template <class F>
int guarded_int(F&& f) {
    try {
        return f();
    } catch (...) {
        if (caught_forced_unwind()) throw;
        set_python_error_from_current_exception();
        return -1;
    }
}

// The type name of `o` for messages ("int", "list", ...).
std::string type_name(PyObject* o);

}  // namespace vexlor_py
