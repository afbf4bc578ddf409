#include "vexlor_core/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace vexlor_core {

namespace {

// Workers that share out the indices of a job with the thread that posted
// it. The poster claims indices too and only waits for ones already taken,
// so a job finishes even when no worker is free (or, after a fork, none
// exists). The pool lives for the whole process.
class Pool {
public:
    explicit Pool(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) std::thread([this] { work(); }).detach();
    }

    void run(std::size_t count, const std::function<void(std::size_t)>& fn) {
        const auto job = std::make_shared<Job>(count, fn);
        {
            const std::lock_guard lock(mutex_);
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
        Job(std::size_t n, const std::function<void(std::size_t)>& f) : count(n), fn(f) {}
        const std::size_t count;
        const std::function<void(std::size_t)>& fn;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable done_cv;
        std::size_t done = 0;
        std::exception_ptr error;  // the first piece's failure; guarded by `mutex`

        // Takes indices until none is left.
        void drain() {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                std::exception_ptr failed;
                try {
                    fn(i);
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

    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                job = queue_.front();
                // A job whose indices are all taken leaves the queue here, so
                // idle workers go back to sleep.
                if (job->next.load() >= job->count) {
                    queue_.pop_front();
                    continue;
                }
            }
            job->drain();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
};

// The cores this process may run on (a CPU mask or a container can hold
// fewer than the machine has).
unsigned usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

Pool& pool() {
    // Never destroyed: detached workers may still wait on it at exit.
    static Pool* const p = new Pool(worker_threads() - 1);
    return *p;
}

}  // namespace

unsigned worker_threads() {
    static const unsigned n = std::clamp(usable_cores(), 1u, 16u);
    return n;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& fn) {
    if (count == 0) return;
    if (count == 1 || worker_threads() == 1) {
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
    pool().run(count, fn);
}

}  // namespace vexlor_core
