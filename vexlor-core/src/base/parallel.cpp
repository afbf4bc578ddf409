#include "vexlor_core/parallel.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "vexlor_core/signal_mask.hpp"

namespace vexlor_core {

namespace {

// Workers that share out the indices of a job with the thread that posted
// it. The poster claims indices too and only waits for ones already taken,
// so a job finishes even when no worker is free (or none could be started).
// Workers are started as jobs first ask for them and then live as long as
// the process.
class Pool {
public:
    // Runs fn over [0, count) on the caller and at most `helpers` workers.
    void run(std::size_t count, const std::function<void(std::size_t)>& fn, unsigned helpers) {
        const auto job = std::make_shared<Job>(count, &fn, helpers);
        {
            const std::lock_guard lock(mutex_);
            start_workers(helpers);
            queue_.push_back(job);
        }
        wake_.notify_all();
        job->drain();
        {
            const std::lock_guard lock(mutex_);
            std::erase(queue_, job);
        }
        job->wait();
        if (job->error) std::rethrow_exception(job->error);
    }

private:
    struct Job {
        Job(std::size_t n, const std::function<void(std::size_t)>* f, unsigned h) : count(n), fn(f), helpers(h) {}
        const std::size_t count;
        // The caller's function: alive until run() returns, which waits for
        // every index taken; a worker that takes none never calls it.
        const std::function<void(std::size_t)>* const fn;
        unsigned helpers;  // workers that may still join; guarded by the pool's mutex
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable done_cv;
        std::size_t done = 0;      // guarded by `mutex`
        std::exception_ptr error;  // the first piece's failure; guarded by `mutex`

        // Takes indices until none is left.
        void drain() {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                std::exception_ptr failed;
                try {
                    (*fn)(i);
                } catch (...) {
                    failed = std::current_exception();
                }
                const std::lock_guard lock(mutex);
                if (failed && !error) error = failed;
                if (++done == count) done_cv.notify_all();
            }
        }
        void wait() {
            std::unique_lock lock(mutex);
            done_cv.wait(lock, [this] { return done == count; });
        }
    };

    // Starts workers until there are n; called with `mutex_` held. A thread
    // the system refuses is left out: the callers take its pieces. Workers
    // take no signals: those go to the threads that expect them.
    void start_workers(unsigned n) {
        if (started_ >= n) return;
        const AllSignalsBlocked blocked;
        while (started_ < n) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (const std::system_error&) {
                return;
            }
            ++started_;
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            const std::shared_ptr<Job> job = queue_.front();
            // A job whose indices are all taken, or that has all the helpers
            // it may have, leaves the queue here, so idle workers go back to
            // sleep.
            if (job->helpers == 0 || job->next.load() >= job->count) {
                queue_.pop_front();
                continue;
            }
            --job->helpers;
            lock.unlock();
            job->drain();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;  // guarded by `mutex_`
    unsigned started_ = 0;                    // guarded by `mutex_`
};

// The pool of this process, made on first use. A child forked after that
// has none of the parent's workers, and their locks may be held forever in
// it: the child forgets the pool and runs its parallel work on the calling
// thread (starting threads in a forked child is not safe for every library
// in the process, and race checkers refuse it). Should it ask for more
// threads again, a new pool is made.
std::mutex pool_mutex;                    // guards making the pool, and is held across fork()
std::atomic<Pool*> current_pool;          // written with `pool_mutex` held
bool fork_handlers_set = false;           // guarded by `pool_mutex`
std::atomic<unsigned> chosen_threads{0};  // 0: not chosen yet

void before_fork() { pool_mutex.lock(); }
void after_fork_in_parent() { pool_mutex.unlock(); }
void after_fork_in_child() {
    if (current_pool.exchange(nullptr) != nullptr) chosen_threads.store(1);  // the old pool is left behind
    pool_mutex.unlock();
}

Pool& pool() {
    if (Pool* p = current_pool.load(std::memory_order_acquire)) return *p;
    const std::lock_guard lock(pool_mutex);
    if (!fork_handlers_set) {
        if (pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child) != 0) throw std::bad_alloc();
        fork_handlers_set = true;
    }
    Pool* p = current_pool.load(std::memory_order_relaxed);
    if (!p) {
        // Never destroyed: detached workers wait on it until the process ends.
        p = new Pool();
        current_pool.store(p, std::memory_order_release);
    }
    return *p;
}

// The cores this process may run on (a CPU mask or a container can hold
// fewer than the machine has).
unsigned usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// The thread count for a request: 0 is automatic.
unsigned resolve_threads(unsigned asked) {
    if (asked == 0) return std::clamp(usable_cores(), 1u, AUTO_WORKER_THREADS_MAX);
    return std::min(asked, MAX_WORKER_THREADS);
}

}  // namespace

namespace detail {
unsigned threads_for_setting(const char* value) {
    // A whole number, digits only; saturated at the cap, so that no length
    // of digits can overflow.
    unsigned n = 0;
    for (const char* p = value ? value : ""; *p; ++p) {
        if (*p < '0' || *p > '9') return resolve_threads(0);
        n = std::min(n * 10 + static_cast<unsigned>(*p - '0'), MAX_WORKER_THREADS);
    }
    return resolve_threads(n);
}
}  // namespace detail

unsigned worker_threads() {
    const unsigned n = chosen_threads.load();
    if (n != 0) return n;
    unsigned expected = 0;
    const unsigned from_environment = detail::threads_for_setting(std::getenv("VEXLOR_THREADS"));
    // Racing first calls agree, and the environment is not read again.
    return chosen_threads.compare_exchange_strong(expected, from_environment) ? from_environment : expected;
}

void set_worker_threads(unsigned n) { chosen_threads.store(resolve_threads(n)); }

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& fn) {
    if (count == 0) return;
    const unsigned threads = worker_threads();
    if (count == 1 || threads == 1) {
        std::exception_ptr error;
        for (std::size_t i = 0; i < count; ++i) {
            try {
                fn(i);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
        }
        if (error) std::rethrow_exception(error);
        return;
    }
    // No more helpers than pieces the caller leaves over.
    pool().run(count, fn, static_cast<unsigned>(std::min<std::size_t>(threads - 1, count - 1)));
}

}  // namespace vexlor_core
