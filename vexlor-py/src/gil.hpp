// Native work with the interpreter lock released, and taking the lock back
// when the interpreter may be ending meanwhile.
//
// A thread that asks for the lock back while the interpreter finalizes is
// ended by CPython: up to 3.13 by pthread_exit, whose forced unwind runs
// every C++ destructor on its way up and turns into std::terminate at the
// first `noexcept` frame or swallowing `catch (...)` it meets; from 3.14 by
// hanging the thread where it waits for the lock. Every release of the lock
// goes through `without_gil`, which makes both end the same way: the thread
// stops where it asked for the lock and the process exits normally.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "py.hpp"

namespace vexlor_py {

// Takes the interpreter lock back for `state` (from PyEval_SaveThread).
// When the interpreter is ending and ends this thread, it never returns: the
// thread waits here until the process exits, and no destructor of its
// frames runs (they would release Python objects without the lock, against
// an interpreter being torn down).
void take_gil_back(PyThreadState* state);

// Inside a catch (...) handler: whether what is caught is the forced unwind
// of a thread being ended (pthread_exit, pthread_cancel). It is no C++
// exception, so std::current_exception holds none. A handler that names it,
// catch (abi::__forced_unwind&), would bind its reference to no object (a
// report under UBSan), so it is caught as (...) and told apart here.
inline bool caught_forced_unwind() { return !std::current_exception(); }

namespace detail {
// Calls f() and hands back the exception it threw, if any. A forced unwind
// (the thread being cancelled) is never held back: stopping one aborts.
template <class F>
std::exception_ptr call_keeping_error(F& f) {
    try {
        f();
        return nullptr;
    } catch (...) {
        if (caught_forced_unwind()) throw;
        return std::current_exception();
    }
}
}  // namespace detail

// Runs f() with the interpreter lock released and returns its result; f must
// touch no Python object. An exception from f reaches the caller after the
// lock is back, never while it is being taken back.
template <class F>
std::invoke_result_t<F&> without_gil(F&& f) {
    using R = std::invoke_result_t<F&>;
    PyThreadState* const state = PyEval_SaveThread();
    if constexpr (std::is_void_v<R>) {
        const std::exception_ptr failed = detail::call_keeping_error(f);
        take_gil_back(state);
        if (failed) std::rethrow_exception(failed);
    } else {
        std::optional<R> result;
        auto run = [&] { result.emplace(f()); };
        const std::exception_ptr failed = detail::call_keeping_error(run);
        take_gil_back(state);
        if (failed) std::rethrow_exception(failed);
        return std::move(*result);
    }
}

}  // namespace vexlor_py
