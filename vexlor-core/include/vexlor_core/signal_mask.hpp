// Threads that take no signals. A helper thread (a pool worker, a reader, a
// frame writer) started inside AllSignalsBlocked inherits a mask that blocks
// every signal, so a signal sent to the process never runs a handler on it
// and never takes its default action there: signals go to the threads that
// expect them. The viewer's terminal layer relies on this, keeping a stop
// pending until it has given the terminal back.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace vexlor_core {

// Blocks every signal on the calling thread for the scope's lifetime; the
// old mask comes back however the scope is left.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old_);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

}  // namespace vexlor_core
