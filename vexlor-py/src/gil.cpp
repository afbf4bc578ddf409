#include "gil.hpp"

#include <unistd.h>

namespace vexlor_py {

void take_gil_back(PyThreadState* state) {
    try {
        PyEval_RestoreThread(state);
    } catch (...) {
        // Only the interpreter ending this thread unwinds out of
        // PyEval_RestoreThread (pthread_exit's forced unwind); anything else
        // goes on up.
        if (!caught_forced_unwind()) throw;
        // Unwinding on would release the Python objects and borrows the
        // frames above hold, without the lock, while the main thread tears
        // the interpreter down (a freed object goes back to an allocator
        // that thread is using). So the thread stops here, holding nothing,
        // as newer interpreters stop such threads themselves; the process's
        // exit ends it.
        for (;;) pause();
    }
}

}  // namespace vexlor_py
