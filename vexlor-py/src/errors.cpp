/*
 * Turns C++ failures into Python exceptions. raise and refuse_type set an exception and then throw
 * Raised or Refused. set_python_error_from_current_exception, called inside a catch block, maps
 * the exception in flight to the Python error it stands for. The fatal exception type is made once
 * by create_fatal_error_type, and until that succeeds set_fatal falls back to SystemError.
 */
#include "errors.hpp"

#include <fmt/format.h>

#include <new>
#include <stdexcept>

#include "vexlor_core/fatal.hpp"

namespace vexlor_py {

namespace {
// Stays null until create_fatal_error_type succeeds. Later calls hand back the same type, and
// set_fatal reads this to choose between it and SystemError.
PyObject* g_fatal_type = nullptr;  // owned by the module for the process's life
}

void raise(PyObject* type, std::string_view message) {
    PyErr_SetObject(type,
                    Ref(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size()))).get());
    // A failed message conversion leaves its own (memory) error set instead.
    throw Raised{};
}

void refuse_type(std::string_view message) {
    PyErr_SetObject(PyExc_TypeError,
                    Ref(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size()))).get());
    throw Refused{};
}

void too_many_nodes(std::uint64_t n, std::string_view taker, std::uint64_t limit) {
    memory_error(fmt::format("the graph has {} nodes; {} takes at most {}", n, taker, limit));
}

void bind_to_py(const vexlor_bind::BindError& error) { value_error(error.message); }

void trace_to_py(vexlor_core::TraceError error) { value_error(vexlor_core::message(error)); }

PyObject* fatal_error_type() { return g_fatal_type; }

PyObject* create_fatal_error_type() {
    if (g_fatal_type == nullptr) {
        g_fatal_type = PyErr_NewExceptionWithDoc(
            "vexlor._vexlor.FatalError",
            "A broken invariant inside the vexlor engine. Derives from BaseException: it is a bug, not bad input.",
            PyExc_BaseException, nullptr);
    }
    return g_fatal_type;
}

void set_fatal(std::string_view message) {
    if (message.empty()) message = FATAL_FALLBACK;
    PyObject* type = g_fatal_type != nullptr ? g_fatal_type : PyExc_SystemError;
    Ref text(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
    // When the message text cannot be made, the error from that failed conversion stays set
    // instead, so some error is always set.
    if (text) PyErr_SetObject(type, text.get());
}

void set_python_error_from_current_exception() noexcept {
    try {
        // Rethrowing the exception being handled lets the handlers below pick it by type. They are
        // tried in order, so the std::exception handler only gets what the earlier ones did not
        // match.
        throw;
    } catch (const Raised&) {
        // Raised promises that an error is already set. If none is, a fatal error is set so the
        // caller never returns null without an exception.
        if (!PyErr_Occurred()) set_fatal("an error was reported without a Python exception");
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        // A container asked for more than it can ever hold: the size came
        // from the caller, so it is the same as running out of memory.
        PyErr_NoMemory();
    } catch (const vexlor_core::FatalError& e) {
        set_fatal(e.what());
    } catch (const std::exception& e) {
        set_fatal(e.what());
    } catch (...) {
        set_fatal({});
    }
}

// Never fails. When the type's name or its UTF-8 form cannot be had, the error is cleared and
// "object" is returned, so building a message never replaces the error it is meant to report.
std::string type_name(PyObject* o) {
    Ref name(PyType_GetName(Py_TYPE(o)));
    if (!name) {
        PyErr_Clear();
        return "object";
    }
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(name.get(), &n);
    if (s == nullptr) {
        PyErr_Clear();
        return "object";
    }
    return std::string(s, static_cast<std::size_t>(n));
}

}  // namespace vexlor_py
