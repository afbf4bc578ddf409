// Byte output to the terminal: an interface that writes and flushes, and its
// buffered implementation over a file descriptor. Errors are the system's
// (std::error_code in the generic category, errno values).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace vexlor_tui {

// Where terminal bytes go.
class Output {
public:
    virtual ~Output() = default;
    // Takes all of `bytes` (possibly buffered); an error means they were not all taken.
    virtual std::error_code write(std::string_view bytes) = 0;
    // Sends everything buffered so far.
    virtual std::error_code flush() = 0;
};

// A buffered writer over a descriptor it does not own. Interrupted writes
// are retried; a descriptor in non-blocking mode is waited on until it takes
// the bytes.
class FdOutput final : public Output {
public:
    explicit FdOutput(int fd) : fd_(fd) {}
    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;

private:
    int fd_;
    std::string pending_;
};

// A buffered writer whose flush hands the buffer to a thread of its own
// and returns: the next frame is drawn while a slow terminal still takes
// the last one. One buffer is in flight at most: a flush waits for the one
// before it, so bytes go out in order and a frame never waits behind more
// than one other. A write error shows at the next flush (or wait), and
// everything after it is dropped. The thread blocks every signal: signals
// go to the threads that expect them.
//
// A hand-over of the terminal (a signal handler, or the thread that answers
// stops) can hold the writer (hold_from_signal) to write bytes of its own
// with nothing of a frame after them. On a descriptor in
// non-blocking mode the writer never sleeps inside write(), so it is held
// within microseconds even while the terminal reads nothing; on a blocking
// one it is held only once its current write() returns.
class BackgroundFdOutput final : public Output {
public:
    // Throws std::system_error when the thread cannot be started (the
    // calling thread's signal mask is as it was).
    explicit BackgroundFdOutput(int fd);
    ~BackgroundFdOutput() override;  // waits for the bytes in flight
    BackgroundFdOutput(const BackgroundFdOutput&) = delete;
    BackgroundFdOutput& operator=(const BackgroundFdOutput&) = delete;
    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;
    // Waits until every flushed byte is written; the first error, if any.
    std::error_code wait();

    // For a hand-over (async-signal-safe, lock-free; on any thread but the
    // writer's): the writer starts no write() from now on, and this waits up
    // to `timeout` until none is under way. True when none is: until release_from_signal nothing more
    // reaches the descriptor. False when a write() is still blocked; it may
    // complete later, but the writer starts no other.
    bool hold_from_signal(std::chrono::milliseconds timeout) noexcept;
    // Lets a held writer go on. The rest of the buffer it was writing when
    // held is dropped: the terminal was handed back and taken again
    // meanwhile, and the caller draws everything anew. Async-signal-safe.
    void release_from_signal() noexcept;

private:
    void run();
    // With the lock held: waits until nothing is in flight.
    void wait_idle(std::unique_lock<std::mutex>& lock);
    // write_fd for the writer thread, stopping where a signal handler holds it.
    std::error_code write_unless_held(std::string_view bytes);

    int fd_;
    std::atomic<bool> held_{false};        // set by a signal handler: start no write()
    std::atomic<bool> in_write_{false};    // the writer is inside write()
    std::atomic<std::uint64_t> holds_{0};  // how many times a handler held the writer
    std::string pending_;                  // the drawing thread's
    std::string in_flight_;                // the writer's while busy_
    std::error_code error_;                // the first failed write
    bool busy_ = false, stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread writer_;
};

// Writes all of `bytes` to `fd` unbuffered, retrying interrupted and partial
// writes (and waiting on a non-blocking descriptor).
std::error_code write_fd(int fd, std::string_view bytes);

}  // namespace vexlor_tui
