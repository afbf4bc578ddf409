#include "vexlor_core/parallel.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexlor_core {
namespace {

TEST(ParallelFor, RunsEveryPieceExactlyOnce) {
    for (const std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> hits(count);
        parallel_for(count, [&](std::size_t i) { hits[i].fetch_add(1); });
        for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
}

TEST(ParallelFor, NestedCallsFinish) {
    std::atomic<int> total{0};
    parallel_for(16, [&](std::size_t) { parallel_for(16, [&](std::size_t) { total.fetch_add(1); }); });
    EXPECT_EQ(total.load(), 256);
}

TEST(ParallelFor, RethrowsAfterEveryPieceFinished) {
    std::atomic<int> ran{0};
    EXPECT_THROW(parallel_for(64,
                              [&](std::size_t i) {
                                  ran.fetch_add(1);
                                  if (i % 10 == 3) throw std::runtime_error("piece failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
}

// Sets the thread count for one test and puts the one before back.
class ThreadCount {
public:
    explicit ThreadCount(unsigned n) { set_worker_threads(n); }
    ~ThreadCount() { set_worker_threads(before_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    unsigned before_ = worker_threads();
};

// The automatic count: the cores in this process's CPU mask, 1 to 16.
unsigned automatic_count() {
    cpu_set_t set;
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return std::clamp(static_cast<unsigned>(CPU_COUNT(&set)), 1u, AUTO_WORKER_THREADS_MAX);
}

TEST(WorkerThreads, EnvironmentValues) {
    struct Case {
        const char* name;
        const char* value;
        unsigned expected;  // 0: the automatic count
    };
    const Case cases[] = {
        {"unset", nullptr, 0},
        {"empty", "", 0},
        {"zero", "0", 0},
        {"one", "1", 1},
        {"twelve", "12", 12},
        {"leading zero", "064", 64},
        {"just over the cap", "65", 64},
        {"more digits than any integer", "99999999999999999999999999", 64},
        {"a word", "four", 0},
        {"trailing text", "4x", 0},
        {"leading space", " 4", 0},
        {"negative", "-1", 0},
        {"plus sign", "+2", 0},
        {"fraction", "2.5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::threads_for_setting(c.value), c.expected == 0 ? automatic_count() : c.expected);
    }
}

TEST(WorkerThreads, SetByTheEmbedder) {
    struct Case {
        unsigned asked;
        unsigned expected;  // 0: the automatic count
    };
    const Case cases[] = {{0, 0}, {1, 1}, {7, 7}, {64, 64}, {65, 64}, {UINT_MAX, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const ThreadCount count(c.asked);
        EXPECT_EQ(worker_threads(), c.expected == 0 ? automatic_count() : c.expected);
    }
}

// Pieces run on the caller and on count - 1 workers, no more, also when the
// count is lowered or raised after the pool has started. Each piece waits
// (up to a deadline far beyond any scheduling delay) until as many threads
// as the count have taken one, so a pool that leaves workers idle shows
// fewer; then it sleeps a little, so that a pool using more threads than
// the count shows them too.
TEST(WorkerThreads, PiecesRunOnTheSetCountOfThreads) {
    parallel_for(64, [](std::size_t) {});  // the pool is warm
    for (const unsigned n : {1u, 2u, 3u, 6u}) {
        SCOPED_TRACE(n);
        const ThreadCount count(n);
        std::mutex mutex;
        std::condition_variable joined;
        std::set<std::thread::id> seen;
        std::vector<std::size_t> order;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        parallel_for(48, [&](std::size_t i) {
            {
                std::unique_lock lock(mutex);
                seen.insert(std::this_thread::get_id());
                order.push_back(i);
                joined.notify_all();
                joined.wait_until(lock, deadline, [&] { return seen.size() >= n; });
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        });
        EXPECT_EQ(seen.size(), n);
        EXPECT_EQ(order.size(), 48u);
        if (n == 1) {
            // One thread: the caller alone, in order.
            EXPECT_EQ(seen, std::set{std::this_thread::get_id()});
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        }
    }
}

// A child forked while the parent's workers are busy has none of them, and
// none of the locks they may have held at the fork: its own parallel work
// still finishes, on its calling thread.
TEST(ParallelFor, ForkedChildRunsItsOwnParallelWork) {
    const ThreadCount count(4);
    parallel_for(64, [](std::size_t) {});  // the pool is warm
    std::atomic<bool> stop{false};
    // Keeps the workers taking and dropping the pool's locks while we fork.
    std::thread busy([&] {
        while (!stop.load()) parallel_for(64, [](std::size_t) {});
    });
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            std::atomic<std::size_t> total{0}, elsewhere{0};
            const std::thread::id me = std::this_thread::get_id();
            parallel_for(1000, [&](std::size_t i) {
                total.fetch_add(i);
                if (std::this_thread::get_id() != me) elsewhere.fetch_add(1);
            });
            _exit(total.load() == 999 * 1000 / 2 && elsewhere.load() == 0 && worker_threads() == 1 ? 0 : 1);
        }
        // A child stuck on a lock is killed after a few seconds and fails the test.
        int status = 0;
        bool ended = false;
        for (int waited_ms = 0; waited_ms < 5000 && !ended; waited_ms += 2) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the child hung";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    stop.store(true);
    busy.join();
}

}  // namespace
}  // namespace vexlor_core
